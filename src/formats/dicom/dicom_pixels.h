// Vistrel - picture viewer and organiser.
// What a DICOM frame's samples mean: stored bits, sign, rescale, the file's first window, the
// monochrome sense, colour models and palettes, turned into a picture.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "formats/dicom/dicom_attributes.h"

namespace vistrel {

// Bytes one frame takes in native (uncompressed) form: rows x columns x samples x bytes, or two
// bytes per pixel for YBR_FULL_422, whose chroma is shared by pairs of pixels.
std::uint64_t DicomNativeFrameBytes(const DicomPixelAttributes& attributes, int width, int height, int bytes_per_sample);

// True when the picture needs nothing beyond the plain grey rule (one sample, MONOCHROME2 or no
// interpretation, unsigned, no window, no rescale, every allocated bit stored).
bool IsPlainGreyFrame(const DicomPixelAttributes& attributes, int bytes_per_sample);

// One frame's samples (little endian, `bytes_per_sample` each, laid out as the attributes say)
// as an 8-bit grey bitmap or a 24-bit colour bitmap:
//  - grey: stored bits taken from the high bit down, sign-extended for pixel representation 1;
//    with a window centre and width, rescale then the window (LINEAR, LINEAR_EXACT or SIGMOID);
//    without one, 16-bit samples are stretched from their own minimum to maximum (listed as the
//    plain rule lists them) and 8-bit samples kept (signed ones moved up by 128); a negative
//    rescale slope and MONOCHROME1 invert the result;
//  - RGB, YBR_FULL, YBR_FULL_422 (also with shared chroma in native form), with either planar
//    configuration; 16-bit colour keeps its top 8 stored bits;
//  - PALETTE COLOR through the three lookup tables.
// Samples missing at the end are black. Throws Error for other interpretations and damaged
// palettes.
Bitmap RenderDicomFrame(const DicomPixelAttributes& attributes, int width, int height, int bytes_per_sample,
                        std::span<const std::uint8_t> samples, std::vector<std::string>& listing);

}  // namespace vistrel
