// Vistrel - picture viewer and organiser.
#include "formats/bitmap.h"
#include "formats/pixel_memory_source.h"

#include <atomic>
#include <mutex>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "util/error.h"
#include "formats/messages.h"

namespace vistrel {

namespace {

// Allocates pixel memory and builds bitmaps on top of it. A new bitmap first passes
// CheckedPixelBufferSize and BitmapStride, then sizes its pixel vector, whose allocator calls
// AllocatePixelMemory and later FreePixelMemory. Those two share the installed memory source and
// the list of adopted blocks, so each block has to go back the way it came. AdoptPixels registers
// foreign memory in that list and steers the vector's next allocation on the same thread to it.
// The remaining code fills default palettes and decodes single pixels to one RGB value, on which
// the 24-bit conversion rests.
bool IsValidFormat(int bpp) {
  switch (bpp) {
    case 1: case 4: case 8: case 15: case 16: case 24: case 32: return true;
    default: return false;
  }
}

// 15-bit pixels occupy two whole bytes, so size arithmetic has to use 16 for them.
int StorageBits(int bpp) { return bpp == 15 ? 16 : bpp; }

}  // namespace

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a buffer gains little from huge pages and would waste up to half a page.
constexpr std::size_t kHugePageThreshold = std::size_t{8} << 20;

// Memory adopted by bitmaps. Only the allocation AdoptPixels asks for on its own thread takes
// the adopted block; freeing looks the pointer up here before handing it to the C library.
struct AdoptedBlock {
  void* memory;
  std::size_t bytes;
  AdoptedMemoryRelease release;
};
// Guards adopted_blocks; adopted_count changes only while it is held but is read without it.
std::mutex adopted_mutex;
std::vector<AdoptedBlock> adopted_blocks;
// Lets FreePixelMemory skip the lock and the search while no adopted block exists.
std::atomic<int> adopted_count{0};
// Points at a local of AdoptPixels, so it must be null again before that function returns.
thread_local const AdoptedBlock* pending_adoption = nullptr;

PixelMemorySource memory_source;

}  // namespace

void* AllocatePixelMemory(std::size_t bytes) {
  // The size must match as well, and the pointer is cleared on use, so one adopted block satisfies
  // exactly one allocation.
  if (pending_adoption && pending_adoption->bytes == bytes) {
    void* memory = pending_adoption->memory;
    pending_adoption = nullptr;
    return memory;
  }
  // A null result from the source is not an error: the request falls through to the C library
  // below.
  if (memory_source.allocate)
    if (void* memory = memory_source.allocate(bytes)) return memory;
  if (bytes >= kHugePageThreshold) {
    // Rounds up to whole 2 MiB pages, since aligned_alloc expects a multiple of the alignment: 8
    // MiB plus one byte becomes 10 MiB.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (!memory) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    ::madvise(memory, rounded, MADV_HUGEPAGE);  // advice only: without huge pages nothing changes
#endif
    return memory;
  }
  // malloc(0) may return null, which the next line would take for exhausted memory, so at least
  // one byte is requested.
  void* memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (!memory) throw std::bad_alloc();
  return memory;
}

void FreePixelMemory(void* memory) noexcept {
  if (memory && adopted_count.load(std::memory_order_acquire) > 0) {
    AdoptedBlock block{};
    {
      const std::lock_guard lock(adopted_mutex);
      for (auto it = adopted_blocks.begin(); it != adopted_blocks.end(); ++it) {
        if (it->memory != memory) continue;
        block = *it;
        // The record goes before the memory does: once released, the same address could be adopted
        // again by another thread. The release callback then runs outside the lock.
        adopted_blocks.erase(it);
        adopted_count.fetch_sub(1, std::memory_order_release);
        break;
      }
    }
    if (block.memory) {
      block.release(block.memory, block.bytes);
      return;
    }
  }
  // A true result means the source took the block back; on false it belongs to the C library and
  // is freed below.
  if (memory && memory_source.release && memory_source.release(memory)) return;
  std::free(memory);
}

// The source is read without a lock, so install it before other threads allocate or free pixel
// memory.
void SetPixelMemorySource(PixelMemorySource source) { memory_source = source; }

std::size_t BitmapStride(int width, int bits_per_pixel) {
  if (width < 0 || !IsValidFormat(bits_per_pixel)) throw Error(ErrorCode::InvalidArgument, msg::kInvalidImageSize);
  // Repeated here because a height of 0 makes the pixel product 0 and lets any width past the
  // caller's check.
  if (static_cast<std::uint64_t>(width) > kMaxBitmapPixels) throw Error(ErrorCode::TooLarge, msg::kImageTooLarge);
  const std::uint64_t bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(StorageBits(bits_per_pixel));
  // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, giving 151 / 32 = 4 words,
  // or 16 bytes with one of padding.
  return static_cast<std::size_t>((bits + 31) / 32 * 4);
}

std::size_t CheckedPixelBufferSize(int width, int height, int bits_per_pixel) {
  if (width < 0 || height < 0) throw Error(ErrorCode::InvalidArgument, msg::kInvalidImageSize);
  // Widened before multiplying, as the product of two ints can exceed 32 bits.
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels > kMaxBitmapPixels) throw Error(ErrorCode::TooLarge, msg::kImageTooLarge);
  const std::size_t bytes = BitmapStride(width, bits_per_pixel) * static_cast<std::size_t>(height);
  // Runs only for sizes that passed both limits.
  if (memory_source.checked) memory_source.checked(pixels);
  return bytes;
}

std::vector<PaletteColor> DefaultPalette(PixelFormat format) {
  std::vector<PaletteColor> pal;
  switch (format) {
    case PixelFormat::k1:
      pal = {{0, 0, 0, 0}, {255, 255, 255, 0}};
      break;
    case PixelFormat::k4: {
      // The 16 colours of the VGA palette, index 15 white.
      static const std::uint8_t rgb[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                              {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                              {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                              {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
      // The table lists red first while PaletteColor starts with blue, hence the reversed indexes.
      for (const auto& c : rgb) pal.push_back({c[2], c[1], c[0], 0});
      break;
    }
    case PixelFormat::k8:
      for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        pal.push_back({v, v, v, 0});
      }
      break;
    default:
      break;
  }
  return pal;
}

Bitmap::Bitmap(int width, int height, PixelFormat format) { reset(width, height, format); }

Bitmap Bitmap::Unfilled(int width, int height, PixelFormat format) {
  const std::size_t size = CheckedPixelBufferSize(width, height, static_cast<int>(format));
  Bitmap bitmap;
  bitmap.width_ = width;
  bitmap.height_ = height;
  bitmap.format_ = format;
  bitmap.stride_ = BitmapStride(width, static_cast<int>(format));
  bitmap.pixels_.resize(size);  // default-initialised by the pixel allocator: not cleared
  bitmap.palette_ = DefaultPalette(format);
  // The padding at the end of each row is set as in a new bitmap, so that comparisons and
  // writers that copy whole rows never see undefined bytes.
  const std::size_t used = (static_cast<std::size_t>(width) * static_cast<std::size_t>(StorageBits(static_cast<int>(format))) + 7) / 8;
  // For example, 10 pixels of 1 bit use 2 bytes of a 4-byte row, so 2 bytes are set here.
  if (bitmap.stride_ > used)
    for (int y = 0; y < height; ++y)
      std::memset(bitmap.row(y) + used, format == PixelFormat::k15 ? 0x00 : 0xFF, bitmap.stride_ - used);
  return bitmap;
}

Bitmap Bitmap::AdoptPixels(int width, int height, PixelFormat format, std::vector<PaletteColor> palette,
                           void* memory, std::size_t bytes, AdoptedMemoryRelease release) {
  std::size_t size = 0;
  try {
    size = CheckedPixelBufferSize(width, height, static_cast<int>(format));
  } catch (...) {
    // Ownership passed to this call on entry, so the failure paths release the memory themselves.
    release(memory, bytes);
    throw;
  }
  // Size 0 is refused because an empty vector allocates nothing and would never take, or later
  // free, the block.
  if (size != bytes || size == 0 || palette.size() > 256) {
    release(memory, bytes);
    throw Error(ErrorCode::InvalidArgument, msg::kInvalidImageSize);
  }
  const AdoptedBlock block{memory, bytes, release};
  {
    // Registered before the vector takes the block, so that FreePixelMemory can recognise it
    // whenever the vector lets go.
    const std::lock_guard lock(adopted_mutex);
    adopted_blocks.push_back(block);
    adopted_count.fetch_add(1, std::memory_order_release);
  }
  Bitmap bitmap;
  bitmap.width_ = width;
  bitmap.height_ = height;
  bitmap.format_ = format;
  bitmap.stride_ = BitmapStride(width, static_cast<int>(format));
  pending_adoption = &block;
  bitmap.pixels_.resize(size);  // takes the adopted block; elements are not written
  pending_adoption = nullptr;
  bitmap.palette_ = std::move(palette);
  return bitmap;
}

void Bitmap::reset(int width, int height, PixelFormat format) {
  // Computed before any member changes, so a refused size leaves the bitmap as it was.
  const std::size_t size = CheckedPixelBufferSize(width, height, static_cast<int>(format));
  width_ = width;
  height_ = height;
  format_ = format;
  stride_ = BitmapStride(width, static_cast<int>(format));
  // White is all one bits in every format but 15-bit; one pass over the memory instead of two.
  pixels_.assign(size, format == PixelFormat::k15 ? std::uint8_t{0} : std::uint8_t{0xFF});
  palette_ = DefaultPalette(format);
  // 15-bit white is 0x7FFF with the top bit clear, which no single repeated byte can produce; the
  // padding keeps the zeros from assign.
  if (format == PixelFormat::k15) fillWhite();
}

void Bitmap::fillWhite() {
  switch (format_) {
    case PixelFormat::k1:  // index 1 is white in the default palette
    case PixelFormat::k4:  // 0xFF: index 15 in both nibbles
    case PixelFormat::k8:  // index 255 is white in the grey ramp
    case PixelFormat::k16:
    case PixelFormat::k24:
    case PixelFormat::k32:
      std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0xFF});
      break;
    case PixelFormat::k15:
      for (int y = 0; y < height_; ++y) {
        std::uint8_t* p = row(y);
        for (int x = 0; x < width_; ++x) {
          p[2 * x] = 0xFF;
          p[2 * x + 1] = 0x7F;
        }
      }
      break;
  }
}

// Coordinates are not checked; the caller keeps x and y inside the bitmap.
std::uint32_t Bitmap::pixelRgb(int x, int y) const {
  const std::uint8_t* p = row(y);
  auto from_palette = [&](unsigned index) -> std::uint32_t {
    // A palette may hold fewer colours than the index can address; such pixels read as black.
    if (index >= palette_.size()) return 0;
    const PaletteColor& c = palette_[index];
    return (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
  };
  // Repeats the top bits in the low ones so the full range is reached: 31 becomes 248 | 7 = 255,
  // and 16 becomes 132.
  auto expand5 = [](unsigned v) { return (v << 3) | (v >> 2); };
  auto expand6 = [](unsigned v) { return (v << 2) | (v >> 4); };
  switch (format_) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
    case PixelFormat::k1: return from_palette((p[x >> 3] >> (7 - (x & 7))) & 1u);
    case PixelFormat::k4: return from_palette((x & 1) ? (p[x >> 1] & 0x0Fu) : (p[x >> 1] >> 4));
    case PixelFormat::k8: return from_palette(p[x]);
    case PixelFormat::k15: {
      const unsigned v = p[2 * x] | (unsigned{p[2 * x + 1]} << 8);
      return (expand5((v >> 10) & 31) << 16) | (expand5((v >> 5) & 31) << 8) | expand5(v & 31);
    }
    case PixelFormat::k16: {
      const unsigned v = p[2 * x] | (unsigned{p[2 * x + 1]} << 8);
      return (expand5((v >> 11) & 31) << 16) | (expand6((v >> 5) & 63) << 8) | expand5(v & 31);
    }
    case PixelFormat::k24: return (std::uint32_t{p[3 * x + 2]} << 16) | (std::uint32_t{p[3 * x + 1]} << 8) | p[3 * x];
    // The fourth byte, alpha, is left out of the result.
    case PixelFormat::k32: return (std::uint32_t{p[4 * x + 2]} << 16) | (std::uint32_t{p[4 * x + 1]} << 8) | p[4 * x];
  }
  return 0;
}

Bitmap Bitmap::toRgb24() const {
  if (format_ == PixelFormat::k24) return *this;
  Bitmap out(width_, height_, PixelFormat::k24);
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* d = out.row(y);
    for (int x = 0; x < width_; ++x) {
      // Palette lookup and channel widening happen in pixelRgb, so one loop serves all other
      // formats; alpha is lost.
      const std::uint32_t c = pixelRgb(x, y);
      d[3 * x] = static_cast<std::uint8_t>(c);
      d[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
      d[3 * x + 2] = static_cast<std::uint8_t>(c >> 16);
    }
  }
  return out;
}

}  // namespace vistrel
