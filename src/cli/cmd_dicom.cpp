// Vistrel - picture viewer and organiser.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "formats/dicom/dicom_reader.h"

namespace vistrel::cli {

namespace {

void PrintListing(const std::vector<std::string>& listing) {
  for (const std::string& line : listing) std::printf("%s\n", line.c_str());
}

}  // namespace

// Prints the header listing; a failed read still prints the lines listed before the failure.
int RunDicom(const Args& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: vistrel-cli dicom FILE\n");
    return kExitUsage;
  }
  const std::string& path = args[0];
  try {
    const DicomImage image = ReadDicomFile(path);
    PrintListing(image.listing);
    return kExitSuccess;
  } catch (const DicomReadError& e) {
    PrintListing(e.listing());
    std::fflush(stdout);
    PrintError(path, e.what());
  } catch (const std::exception& e) {
    PrintError(path, e.what());
  }
  return kExitFailed;
}

}  // namespace vistrel::cli
