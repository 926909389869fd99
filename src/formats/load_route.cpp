// Vistrel - picture viewer and organiser.
#include "formats/load_route.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "formats/dicom/dicom_reader.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

struct RouteRow {
  const char* extension;
  LoadRoute route;
};

const RouteRow kRoutes[] = {
    {".pcx", LoadRoute::Pcx},     {".ico", LoadRoute::Icon},     {".411", LoadRoute::Camera411},
    {".pgm", LoadRoute::Pgm},     {".vsmax", LoadRoute::Matrix}, {".dicom", LoadRoute::Dicom},
    {".dcm", LoadRoute::Dicom},   {".dic", LoadRoute::Dicom},    {".ilib", LoadRoute::Library},
    {".cbz", LoadRoute::Comic},   {".tif", LoadRoute::Tiff},     {".tiff", LoadRoute::Tiff},
};

}  // namespace

bool IsDicomMarkedFile(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return false;
  std::uint8_t head[132];
  const std::size_t got = std::fread(head, 1, sizeof head, file.get());
  return HasDicomMarker(std::span<const std::uint8_t>(head, got));
}

// Exports from picture archives often have no extension, so the DICOM mark outranks the name;
// only the DICOM names and the containers keep their route without looking.
LoadRoute RouteForFile(const std::string& path) {
  const std::string ext = ToLowerAscii(FileExtension(path));
  LoadRoute route = LoadRoute::Registry;
  for (const RouteRow& row : kRoutes)
    if (ext == row.extension) route = row.route;
  if (route == LoadRoute::Dicom || route == LoadRoute::Library || route == LoadRoute::Comic) return route;
  return IsDicomMarkedFile(path) ? LoadRoute::Dicom : route;
}

}  // namespace vistrel
