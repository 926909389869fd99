// Vistrel - picture viewer and organiser.
// What vistrel-cli leaves to vistrel-cli-qt because of the libraries it needs: GDCM, whose libraries
// build their data dictionaries while they load (formats/dicom/CMakeLists.txt), for compressed
// DICOM pixel data, and libzip, which brings OpenSSL's libcrypto, for comic archives. Either costs
// more at every start than most commands take to run. Uncompressed DICOM and image libraries stay.
#include "cli/commands.h"
#include "cli/plain_picture.h"
#include "formats/dicom/dicom_decompress.h"

namespace vistrel {

DicomDecoded DecompressDicomPixels(std::span<const std::uint8_t>, const DicomDecodeRequest&) {
  throw cli::NeedsFullProgram{};
}

int cli::ComicEntryCount(const std::string&) { throw NeedsFullProgram{}; }

}  // namespace vistrel
