// Vistrel - picture viewer and organiser.
// Both reading strategies on every input; the last byte also picks a claimed file size larger
// than the data, as after a short read. Decoded bitmaps go through the writer.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formats/tiff.h"
#include "util/error.h"

namespace {

class FuzzSource : public vistrel::TiffSource {
 public:
  FuzzSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t size() const override { return size_; }
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset >= size_) return 0;
    const std::size_t n = std::min<std::uint64_t>(into.size(), size_ - offset);
    std::copy_n(data_ + offset, n, into.begin());
    return n;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint64_t claimed = size + (size > 0 && (data[size - 1] & 1) ? 16 : 0);
  try {
    const vistrel::TiffLoadResult r = vistrel::DecodeTiffInMemory({data, size}, claimed);
    if (r.bitmap.width() <= 256 && r.bitmap.height() <= 256) vistrel::EncodeTiff(r.bitmap);
  } catch (const vistrel::Error&) {
  }
  try {
    FuzzSource source(data, size);
    vistrel::DecodeTiffStripWise(source);
  } catch (const vistrel::Error&) {
  }
  return 0;
}
