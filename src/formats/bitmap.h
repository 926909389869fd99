// Vistrel - picture viewer and organiser.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace vistrel {

// Bits per pixel of a bitmap. 15 and 16 are the 5-5-5 and 5-6-5 packed formats.
enum class PixelFormat : int { k1 = 1, k4 = 4, k8 = 8, k15 = 15, k16 = 16, k24 = 24, k32 = 32 };

// One palette entry. Stored in the same byte order as a BMP colour table (blue, green, red, reserved).
struct PaletteColor {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t reserved = 0;
  friend bool operator==(const PaletteColor&, const PaletteColor&) = default;
};

// Upper bound on pixels in one bitmap; larger requests are refused as absurd.
inline constexpr std::uint64_t kMaxBitmapPixels = std::uint64_t{1} << 28;

// The largest picture file decoded from memory (a library entry, a comic page): an uncompressed
// 32-bit bitmap at the pixel limit with room for its headers and palette. Anything larger
// cannot be a picture the viewer can hold.
inline constexpr std::uint64_t kMaxPictureFileBytes = kMaxBitmapPixels * 4 + (std::uint64_t{1} << 20);

// Bytes per row for a width and bit depth: rows are padded to a multiple of 4 bytes.
// Throws Error(TooLarge) when the row would not fit the limits.
std::size_t BitmapStride(int width, int bits_per_pixel);

// Checks width x height against the pixel limit and returns the pixel buffer size in bytes.
// Every pixel-buffer allocation in the core goes through this.
std::size_t CheckedPixelBufferSize(int width, int height, int bits_per_pixel);

// Memory for pixel buffers. Photo-sized buffers sit on 2 MB boundaries with transparent huge
// pages requested: a 24-megapixel bitmap then takes a few dozen page faults instead of some
// 18,000, which is most of the system time of a decode. Elements are left uninitialised when
// default-constructed, so a buffer that a reader fills completely is written once, not twice.
void* AllocatePixelMemory(std::size_t bytes);
void FreePixelMemory(void* memory) noexcept;

// Gives back memory a bitmap adopted (see Bitmap::AdoptPixels) once the bitmap lets go of it.
using AdoptedMemoryRelease = void (*)(void* memory, std::size_t bytes);

template <typename T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <typename U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocatePixelMemory(n * sizeof(T))); }
  void deallocate(T* p, std::size_t) noexcept { FreePixelMemory(p); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;  // default-initialised: no clearing pass
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }
};

using PixelBuffer = std::vector<std::uint8_t, PixelAllocator<std::uint8_t>>;

// A raster picture with a written byte layout:
//  - rows are stored top row first (row 0 is the top of the picture);
//  - each row is padded to a multiple of 4 bytes: stride = (width * bpp + 31) / 32 * 4;
//  - 24 bits: blue, green, red per pixel; 32 bits: blue, green, red, alpha;
//  - 16 bits: 5-6-5 little endian; 15 bits: x-5-5-5 little endian;
//  - 1, 4, 8 bits: palette indexes, most significant bits first, palette of up to 256 colours;
//  - a new bitmap is white.
class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, PixelFormat format = PixelFormat::k24);

  // A bitmap whose pixel bytes are left undefined, for readers that write every pixel of every
  // row themselves (the first (width * bpp + 7) / 8 bytes; a JPEG decode); it saves a full pass
  // over the memory. The row padding is set as in a new bitmap. Anyone else wants the white
  // bitmap of the constructor.
  static Bitmap Unfilled(int width, int height, PixelFormat format);

  // A bitmap whose pixels are `memory` as it is (a mapping shared with another process), with
  // no copy: `bytes` must be exactly the buffer size of that width, height and format, laid out
  // as below. The bitmap owns the memory from now on, even when this throws, and hands it to
  // `release` when it lets go of it (destroyed, reset, reallocated). Copies are ordinary bitmaps.
  static Bitmap AdoptPixels(int width, int height, PixelFormat format, std::vector<PaletteColor> palette,
                            void* memory, std::size_t bytes, AdoptedMemoryRelease release);

  int width() const { return width_; }
  int height() const { return height_; }
  PixelFormat format() const { return format_; }
  int bitsPerPixel() const { return static_cast<int>(format_); }
  std::size_t stride() const { return stride_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  bool hasPalette() const { return bitsPerPixel() <= 8; }

  std::uint8_t* data() { return pixels_.data(); }
  const std::uint8_t* data() const { return pixels_.data(); }
  std::size_t byteCount() const { return pixels_.size(); }
  std::uint8_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * stride_; }
  const std::uint8_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * stride_; }

  std::vector<PaletteColor>& palette() { return palette_; }
  const std::vector<PaletteColor>& palette() const { return palette_; }

  // Colour of one pixel as 0x00RRGGBB whatever the format (palette looked up).
  std::uint32_t pixelRgb(int x, int y) const;

  // Reallocates to a new size and format; the content becomes white.
  void reset(int width, int height, PixelFormat format);

  // A copy of this bitmap in 24 bits per pixel.
  Bitmap toRgb24() const;

  friend bool operator==(const Bitmap&, const Bitmap&) = default;

 private:
  void fillWhite();

  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::k24;
  std::size_t stride_ = 0;
  PixelBuffer pixels_;
  std::vector<PaletteColor> palette_;
};

// The default palettes a new bitmap of 1, 4 or 8 bits starts with (black/white, the 16 VGA colours, a grey ramp).
std::vector<PaletteColor> DefaultPalette(PixelFormat format);

}  // namespace vistrel
