// Vistrel - picture viewer and organiser.
// Feeds arbitrary bytes through the whole DICOM read (elements, scaling, bitmap). Seed corpus:
// tests/data/dicom (fixtures and must_fail/); run: fuzz_dicom -max_total_time=600 CORPUS SEEDS...
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/dicom/dicom_reader.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const vistrel::DicomImage image = vistrel::ReadDicomBytes(std::span<const std::uint8_t>(data, size));
    const vistrel::Bitmap& b = image.bitmap;
    if (b.byteCount() != b.stride() * static_cast<std::size_t>(b.height())) std::abort();
  } catch (const vistrel::Error&) {
  }
  return 0;
}
