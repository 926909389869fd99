// Vistrel - picture viewer and organiser.
// ZSoft PCX: the reader for the kinds the viewer decodes and a run-length encoding writer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

inline constexpr const char* kPcxNotPcxFile = "Not a PCX file, or header read error.";
inline constexpr const char* kPcxNotValidFile = "Not a valid PCX file!";

inline constexpr std::size_t kPcxHeaderSize = 128;

// The 128-byte file header; multi-byte fields are little endian in the file.
struct PcxHeader {
  std::uint8_t manufacturer = 0;
  std::uint8_t version = 0;
  std::uint8_t encoding = 0;
  std::uint8_t bits_per_pixel = 0;
  std::uint16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  std::uint16_t h_resolution = 0, v_resolution = 0;
  std::array<std::uint8_t, 48> palette{};  // 16 entries of red, green, blue
  std::uint8_t planes = 0;
  std::uint16_t bytes_per_line = 0;
  std::uint16_t palette_info = 0;

  // Both computed in 16-bit unsigned arithmetic, as the format defines them.
  std::uint16_t width() const { return static_cast<std::uint16_t>(x_max - x_min + 1); }
  std::uint16_t height() const { return static_cast<std::uint16_t>(y_max - y_min + 1); }
};

// Parses the header. Throws Error(Truncated) when fewer than 128 bytes are given, and the two
// PCX refusal texts above when the manufacturer byte is not 10 or the bit depth is not one of
// 1, 4, 8, 16, 24, 32.
PcxHeader ParsePcxHeader(std::span<const std::uint8_t> data);

// Decodes a whole PCX file. Decoded kinds: 1 bit x 1 plane (1-bit bitmap, black/white),
// 1 bit x 2..4 planes (8-bit bitmap, 16-colour header palette), 8 bits x 1 plane (8-bit bitmap,
// 256-colour palette at the end of the file), 8 bits x 3 planes (24-bit bitmap). Other kinds
// that pass the header check give a white 24-bit bitmap of the image's size. Rows the data ends
// before keep the bitmap's initial content. Throws Error on refusal.
Bitmap DecodePcx(std::span<const std::uint8_t> data);

// Reads a PCX file into `bitmap`. On any failure Error is thrown and `bitmap` is left unchanged.
void ReadPcxFile(const std::string& path, Bitmap& bitmap);

// The layouts the writer produces.
enum class PcxImageType {
  Monochrome = 1,  // 1 bit, 1 plane: 1 for a light pixel, 0 for a dark one
  Colors16 = 2,    // 1 bit, 4 planes: the indexes of a 4-bit bitmap
  Colors256 = 3,   // 8 bits, 1 plane: the indexes of an 8-bit bitmap
  TrueColor = 4,   // 8 bits, 3 planes red, green, blue
};

// The type that keeps a bitmap's pixels: 1 bit -> monochrome, 4 -> 16 colours,
// 8 -> 256 colours, anything deeper -> true colour.
PcxImageType PcxImageTypeFor(PixelFormat format);

// Encodes a bitmap as a version 5 PCX file. Colors16 needs a 4-bit bitmap and Colors256 an
// 8-bit one (Error(InvalidArgument) otherwise); a bitmap wider or taller than 65535 pixels is
// refused with Error(TooLarge).
std::vector<std::uint8_t> EncodePcx(const Bitmap& bitmap, PcxImageType type);

// Writes EncodePcx's result through the atomic file writer.
void WritePcxFile(const std::string& path, const Bitmap& bitmap, PcxImageType type);

}  // namespace vistrel
