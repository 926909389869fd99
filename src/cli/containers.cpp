// Vistrel - picture viewer and organiser.
// Image libraries and comic archives as the viewer tells them apart and counts their entries.
#include <cstdio>
#include <exception>

#include "archive/zlb/zlb_archive.h"
#include "cli/commands.h"
#include "formats/file_types.h"
#include "formats/load_route.h"
#include "util/file_io.h"

namespace vistrel::cli {

// Tells containers from single pictures by the route of the path and counts their entries, comics
// through ComicEntryCount and the rest through a TZLBArchive. The description joins kind, type and
// count, and reports an exception as a failure.
bool IsContainer(const std::string& path) {
  const LoadRoute route = RouteForFile(path);
  return route == LoadRoute::Library || route == LoadRoute::Comic;
}

std::string ContainerKind(const std::string& path) {
  // Whatever is not a comic is called a library, so the answer means something only where
  // IsContainer holds.
  return RouteForFile(path) == LoadRoute::Comic ? "comic" : "library";
}

int ContainerEntryCount(const std::string& path) {
  if (RouteForFile(path) == LoadRoute::Comic) return ComicEntryCount(path);
  TZLBArchive zlb;
  zlb.OpenArchive(path);
  return zlb.FileCount();
}

int DescribeContainerEntries(const std::string& path) {
  try {
    // Counted before the first line is printed, so a failure here leaves standard output empty.
    const int count = ContainerEntryCount(path);
    std::printf("type: %s\n", DescribeFileType(FileExtension(path)).c_str());
    std::printf("kind: %s\nentries: %d\n", ContainerKind(path).c_str(), count);
    return kExitSuccess;
  } catch (const std::exception& e) {
    PrintError(path, e.what());
    return kExitFailed;
  }
}

}  // namespace vistrel::cli
