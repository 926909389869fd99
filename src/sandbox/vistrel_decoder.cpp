// Vistrel - picture viewer and organiser.
// vistrel-decoder: the viewer's confined decoder. Started by the viewer with one end of a socket
// pair as descriptor N (--socket N); it shuts itself in and then decodes the files it is handed,
// with the same readers the viewer runs in-process, until the viewer closes the socket.
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/dicom/dicom_decompress.h"
#include "picture/picture_format_registry.h"
#include "picture/sandboxed_load.h"
#include "sandbox/confinement.h"
#include "sandbox/decoder_service.h"

namespace {

// An outer wall only: each decode is held to a budget from its picture's declared size (see
// sandbox/decoder_memory.h). The address space also counts the pool buffers kept mapped, which
// the heap limit does not: room for the largest file, twice the largest picture lent, and those kept.
constexpr std::uint64_t kAddressSpaceAboveStart = 3 * vistrel::kMaxPictureFileBytes + (std::uint64_t{768} << 20);

std::uint64_t AddressSpaceNow() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  if (f) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return pages * 4096;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--socket") != 0) {
    std::fprintf(stderr, "vistrel-decoder: started by the viewer only (--socket N)\n");
    return 2;
  }
  const int socket = std::atoi(argv[2]);
  // The libraries start worker threads of their own (libheif and libde265 a dozen for a tiled
  // HEIC). Their stacks count against the heap limit of a decode, so they get 2 MB each rather
  // than the usual 8: a dozen then fit the budget's base beside the file and its pixels.
  pthread_attr_t threads;
  if (pthread_attr_init(&threads) == 0) {
    pthread_attr_setstacksize(&threads, std::size_t{2} << 20);
    pthread_setattr_default_np(&threads);
    pthread_attr_destroy(&threads);
  }
  // The readers' registry rows, as the main window has them, before the doors close.
  vistrel::RegisterMainWindowFormats();
  vistrel::DecompressDicomInThisProcess();  // no process may be started once shut in
  const std::uint64_t start = AddressSpaceNow();
  vistrel::sandbox::ServiceLimits limits;
  // Read again before each decode, through this descriptor: no file can be opened once shut in.
  limits.statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  const vistrel::sandbox::ConfinementReport report =
      vistrel::sandbox::ConfineThisProcess(socket, {start ? start + kAddressSpaceAboveStart : 0});
  if (!report.memory_limits) limits.statm = -1;
  vistrel::sandbox::RunDecoderService(socket, vistrel::DecodeForViewer, limits, report);
  return 0;
}
