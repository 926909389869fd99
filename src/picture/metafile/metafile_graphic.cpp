// Vistrel - picture viewer and organiser.
#include "picture/metafile/metafile_graphic.h"

#include <QPainter>

#include "picture/metafile/emf_player.h"
#include "picture/metafile/wmf_player.h"
#include "util/error.h"

namespace vistrel {

// Picks a parser by the signature of the bytes and keeps the parsed records for later drawing.
// Parser and size functions read the bytes through a shared buffer, and draw() hands that same
// buffer to the player beside the records, so bytes_ and parsed_ must come from one file and be
// set together. The size is fixed here, once, and is positive in each graphic returned.
std::unique_ptr<MetafileGraphic> MetafileGraphic::FromBytes(std::vector<std::uint8_t> bytes) {
  std::unique_ptr<MetafileGraphic> g(new MetafileGraphic());
  auto data = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  QSize size;
  if (LooksLikeEmf(*data)) {
    EmfFile file = ParseEmf(*data);
    size = EmfPixelSize(file);
    g->parsed_ = std::make_shared<const std::variant<WmfFile, EmfFile>>(std::move(file));
  } else if (LooksLikeWmf(*data)) {
    WmfFile file = ParseWmf(*data);
    size = WmfPixelSize(file, *data);
    g->parsed_ = std::make_shared<const std::variant<WmfFile, EmfFile>>(std::move(file));
  } else {
    throw Error(ErrorCode::Corrupt, "The file is not a Windows metafile");
  }
  // WmfPixelSize gives 0 by 0 when there is neither a box nor a window, so that case ends here as
  // an error.
  if (size.width() <= 0 || size.height() <= 0)
    throw Error(ErrorCode::Corrupt, "The metafile does not give the size of its picture");
  g->bytes_ = std::move(data);
  g->width_ = size.width();
  g->height_ = size.height();
  return g;
}

bool MetafileGraphic::truncated() const {
  return std::visit([](const auto& f) { return f.truncated; }, *parsed_);
}

std::size_t MetafileGraphic::recordCount() const {
  return std::visit([](const auto& f) { return f.records.size(); }, *parsed_);
}

void MetafileGraphic::draw(QPainter& painter, const QRectF& target) const {
  if (const EmfFile* emf = std::get_if<EmfFile>(parsed_.get())) PlayEmf(*emf, *bytes_, painter, target);
  else PlayWmf(std::get<WmfFile>(*parsed_), *bytes_, painter, target);
}

}  // namespace vistrel
