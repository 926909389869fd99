// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/decode_options.h"
#include "picture/graphic.h"

namespace vistrel {

// Decodes a library entry or comic page by the lower-cased extension of its name: .bmp, .gif,
// .jpg, .png, .wmf, .emf, .dib, .wbmp, .mng, .jng. Any other name gives null (nothing to show).
// Bad data throws Error. Photos come upright and in sRGB as from a file (`options`).
std::unique_ptr<Graphic> DecodeLibraryEntry(const std::string& name, std::vector<std::uint8_t> bytes,
                                            const DecodeOptions& options = {});

// Whether DecodeLibraryEntry has a picture type for the name.
bool HasLibraryEntryType(const std::string& name);

// The text of extensions a file must partly match to go into a library.
inline constexpr const char* kLibraryPictureExtensions = " .BMP .JPG .PNG .GIF .DIB .WMF .EMF .WBMP";

}  // namespace vistrel
