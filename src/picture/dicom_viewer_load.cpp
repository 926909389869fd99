// Vistrel - picture viewer and organiser.
#include "picture/dicom_viewer_load.h"

#include <memory>

#include "formats/dicom/dicom_reader.h"
#include "picture/raster_graphic.h"

namespace vistrel {

// Decodes the requested frame and moves its bitmap and listing into the viewer's result, so
// neither is copied; errors from the reader pass through to the caller.
LoadedImage LoadDicomForViewer(const std::string& path, int frame) {
  DicomImage dicom = ReadDicomFile(path, frame);
  LoadedImage image;
  image.graphic = std::make_unique<RasterGraphic>(GraphicKind::Bitmap, std::move(dicom.bitmap));
  image.listing = std::move(dicom.listing);
  image.frames = dicom.frames;
  return image;
}

}  // namespace vistrel
