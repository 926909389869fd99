// Vistrel - picture viewer and organiser.
#pragma once

#include <memory>

#include "picture/graphic.h"

namespace vistrel {

// The holder behind the viewer's picture control: one graphic or none.
class Picture {
 public:
  Picture() = default;
  Picture(const Picture& other) : graphic_(other.graphic_ ? other.graphic_->clone() : nullptr) {}
  Picture& operator=(const Picture& other) {
    if (this != &other) graphic_ = other.graphic_ ? other.graphic_->clone() : nullptr;
    return *this;
  }
  Picture(Picture&&) noexcept = default;
  Picture& operator=(Picture&&) noexcept = default;

  bool hasGraphic() const { return graphic_ != nullptr; }
  const Graphic* graphic() const { return graphic_.get(); }
  Graphic* graphic() { return graphic_.get(); }
  void setGraphic(std::unique_ptr<Graphic> graphic) { graphic_ = std::move(graphic); }
  void clear() { graphic_.reset(); }

  int width() const { return graphic_ ? graphic_->width() : 0; }
  int height() const { return graphic_ ? graphic_->height() : 0; }

  // Turns the picture into a plain bitmap graphic (rendering other kinds onto 24 bits) and
  // returns its pixels for writing. A picture without a graphic gets an empty bitmap.
  Bitmap& asBitmap();

  // Makes the picture a plain bitmap graphic holding a copy of `bitmap`.
  void assignBitmap(Bitmap bitmap);

 private:
  std::unique_ptr<Graphic> graphic_;
};

}  // namespace vistrel
