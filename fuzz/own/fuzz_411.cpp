// Vistrel - picture viewer and organiser.
#include <cstddef>
#include <cstdint>

#include "formats/camera411.h"
#include "util/error.h"

// Decodes each input as a 411 picture; vistrel::Error is an accepted outcome, any other exception
// ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    vistrel::Decode411({data, size});
  } catch (const vistrel::Error&) {
  }
  return 0;
}
