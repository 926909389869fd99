// Vistrel - picture viewer and organiser.
// Feeds arbitrary bytes through the whole DICOM read: elements in every transfer syntax (the
// deflated data set inflated, compressed fragments decoded by GDCM), pixel meaning and the bitmap;
// of a multi-frame file the last frame too. Seed corpus: tests/data/dicom (the fixtures,
// syntaxes/ with one file per transfer syntax, and the must_fail/ folders);
// run: fuzz_dicom -max_total_time=600 CORPUS SEEDS...
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/dicom/dicom_reader.h"
#include "util/error.h"

namespace {

void CheckBitmap(const vistrel::Bitmap& b) {
  if (b.byteCount() != b.stride() * static_cast<std::size_t>(b.height())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    const vistrel::DicomImage image = vistrel::ReadDicomBytes(bytes);
    CheckBitmap(image.bitmap);
    if (image.frames < 1) std::abort();
    if (image.frames > 1) CheckBitmap(vistrel::ReadDicomBytes(bytes, image.frames - 1).bitmap);
  } catch (const vistrel::Error&) {
  }
  return 0;
}
