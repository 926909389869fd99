// Vistrel - picture viewer and organiser.
#include "picture/dicom_viewer_load.h"

#include <cstdio>
#include <memory>

#include "formats/dicom/dicom_reader.h"
#include "picture/raster_graphic.h"

namespace vistrel {

LoadedImage LoadDicomForViewer(const std::string& path, int frame) {
  DicomImage dicom = ReadDicomFile(path, frame);
  LoadedImage image;
  image.graphic = std::make_unique<RasterGraphic>(GraphicKind::Bitmap, std::move(dicom.bitmap));
  image.listing = std::move(dicom.listing);
  image.frames = dicom.frames;
  return image;
}

bool IsDicomMarkedFile(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return false;
  std::uint8_t head[132];
  const std::size_t got = std::fread(head, 1, sizeof head, file.get());
  return HasDicomMarker(std::span<const std::uint8_t>(head, got));
}

}  // namespace vistrel
