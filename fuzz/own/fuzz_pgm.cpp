// Vistrel - picture viewer and organiser.
#include <cstddef>
#include <cstdint>

#include "formats/pgm.h"
#include "util/error.h"

// Hands the raw input to DecodePgm and discards the result; only vistrel::Error is swallowed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    vistrel::DecodePgm({data, size});
  } catch (const vistrel::Error&) {
  }
  return 0;
}
