// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>

namespace vistrel {

// What the header listing says about one data element.
struct DicomTagInfo {
  const char* description;
  // Once an element of this kind has been met, every later value is listed as text.
  bool switches_text_mode;
};

// The description of (group, element); never null ("unknown" when nothing better is known).
DicomTagInfo LookupDicomTag(std::uint16_t group, std::uint16_t element);

}  // namespace vistrel
