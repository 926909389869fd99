// Vistrel - picture viewer and organiser.
// The picture size a compressed frame's own header declares, checked against the DICOM header
// before a decoder sees it: the JPEG and JPEG 2000 decoders size their memory by that header,
// so a frame declaring a huge picture in a few bytes would cost gigabytes.
#pragma once

#include <cstdint>
#include <span>

namespace vistrel {

struct DicomFrameShape {
  int width = 0;
  int height = 0;
  int components = 1;
};

// True when `fragment` does not start a frame (no SOI or SOC marker: a continuation) or starts
// one whose declared size and component count are `shape`. A JPEG 2000 frame must also have no
// more than 65536 tiles. False for a start of frame that is cut short or declares anything else.
bool CompressedFrameMatches(std::span<const std::uint8_t> fragment, const DicomFrameShape& shape);

}  // namespace vistrel
