// Vistrel - picture viewer and organiser.
// The plain table of raster formats (formats/raster_formats.h), which vistrel-cli reads by, against
// the picture layer's format table as the main window leaves it: the same extensions, each of the
// same kind, so that a row added to one and not the other fails here.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "formats/raster_formats.h"
#include "picture/picture_format_registry.h"

namespace vistrel {
namespace {

bool HoldsOnlyPixels(GraphicKind kind) {
  switch (kind) {
    case GraphicKind::Bitmap:
    case GraphicKind::Jpeg:
    case GraphicKind::Png:
    case GraphicKind::Targa:
    case GraphicKind::Dib:
    case GraphicKind::Wbmp: return true;
    default: return false;
  }
}

TEST(RasterTable, AgreesWithThePictureFormatTable) {
  RegisterMainWindowFormats();
  const PictureFormatRegistry& registry = PictureFormatRegistry::global();
  for (const RasterFormat& format : RasterFormats()) {
    SCOPED_TRACE(format.extension);
    const PictureFormatEntry* entry = registry.find(format.extension);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(GraphicKindName(entry->kind), RasterKindName(format.kind));
  }
  std::set<std::string> seen;
  for (const PictureFormatEntry& row : registry.entries()) {
    if (!seen.insert(row.extension).second) continue;
    SCOPED_TRACE(row.extension);
    const PictureFormatEntry* winner = registry.find(row.extension);
    // MNG and JNG are animations (libmng), though their kind is the network graphic's.
    const bool animation = row.extension == "mng" || row.extension == "jng";
    EXPECT_EQ(FindRasterFormat(row.extension) != nullptr, HoldsOnlyPixels(winner->kind) && !animation);
  }
}

}  // namespace
}  // namespace vistrel
