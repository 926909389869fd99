// Vistrel - picture viewer and organiser.
#include "formats/dxf/dxf_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "util/error.h"

namespace vistrel {

namespace {

// Reads the text of a DXF file into a DxfDrawing and derives sizes, pen styles and colours from
// it. GroupReader cuts the text into pairs of code and value, and ReadDxf runs these through a
// small state machine: code 0 ends one item and may start another, whose groups then fill the
// newest element of the matching vector. If the header gives no usable extents, EntityBounds works
// them out after the loop, since it needs the entities, the UCS origin and the base angle.
// Unreadable numeric values become 0, while unreadable group codes can end the read with an error.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

double ToDouble(std::string_view s) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars accepts "inf" and "nan" as numbers, so the finite test keeps them out of
  // coordinates and angles. Text after a number is ignored: "12.5abc" gives 12.5.
  if (r.ec != std::errc() || !std::isfinite(v)) return 0;
  return v;
}

int ToInt(std::string_view s) {
  int v = 0;
  // from_chars takes a minus sign but no plus sign, so "+7" would otherwise read as 0.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() ? v : 0;
}

// The value is a view into the caller's data, so whatever outlives the read has to be copied into
// a std::string.
struct Group {
  int code = 0;
  std::string_view value;
};

// Reads the file as pairs of lines: group code, then value.
class GroupReader {
 public:
  explicit GroupReader(std::span<const std::uint8_t> data)
      : text_(reinterpret_cast<const char*>(data.data()), data.size()) {}

  // The next group, comments (code 999) left out wherever they stand.
  std::optional<Group> next() {
    for (;;) {
      std::optional<Group> g = nextGroup();
      if (!g || g->code != kCommentCode) return g;
    }
  }

 private:
  static constexpr int kCommentCode = 999;

  std::optional<Group> nextGroup() {
    // A code line that is no number is skipped, at most three times in a row.
    for (int tries = 0; tries < 3; ++tries) {
      const std::optional<std::string_view> line = readLine();
      if (!line) return std::nullopt;
      std::string_view s = *line;
      if (!s.empty() && s.front() == '+') s.remove_prefix(1);
      int code = 0;
      const auto r = std::from_chars(s.data(), s.data() + s.size(), code);
      // The whole line must be a number, so "10x" is rejected. Only that one line is dropped, not
      // a pair, which lets the reader fall back into step after a stray line.
      if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) continue;
      const std::optional<std::string_view> value = readLine();
      // A code on the very last line still forms a group, with an empty value.
      return Group{code, value ? *value : std::string_view()};
    }
    throw Error(ErrorCode::Corrupt, kInvalidDxfFile);
  }

  std::optional<std::string_view> readLine() {
    if (pos_ >= text_.size()) return std::nullopt;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view line = text_.substr(pos_, end - pos_);
    // After a last line without a line feed this lies one past the size, which the >= test above
    // treats as the end.
    pos_ = end + 1;
    return Trim(line);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The y code is the x code plus 10: with x_code 11, code 21 sets y. Other codes, such as 30, leave
// the point alone.
void SetCoordinate(DxfPoint& p, int code, int x_code, std::string_view value) {
  if (code == x_code) p.x = ToDouble(value);
  else if (code == x_code + 10) p.y = ToDouble(value);
}

// Writers that know no extents leave the empty box from +1e20 to -1e20: a minimum of 1e20 or a
// maximum of -1e20 (or beyond) says nothing about the drawing.
bool ArePlaceholders(const DxfPoint& min, const DxfPoint& max) {
  return min.x >= 1e20 || min.y >= 1e20 || max.x <= -1e20 || max.y <= -1e20;
}

// The first finite point sets both corners, so the initial zeros do not pull the origin into the
// box. With no point at all the box stays 0 by 0.
struct Bounds {
  bool any = false;
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  void add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;  // a radius so large that the point overflows
    if (!any) {
      min_x = max_x = x;
      min_y = max_y = y;
      any = true;
      return;
    }
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
};

// The box around the entities as the drawing places them: shifted by the UCS origin, arcs from
// their start angle plus the base angle, counter-clockwise, as far as their sweep reaches.
Bounds EntityBounds(const DxfDrawing& d) {
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  Bounds b;
  for (const DxfEntity& e : d.entities) {
    const double cx = e.a.x + d.ucs_origin.x, cy = e.a.y + d.ucs_origin.y;
    const double r = std::fabs(e.radius);
    switch (e.kind) {
      case DxfEntityKind::Line:
        b.add(cx, cy);
        b.add(e.b.x + d.ucs_origin.x, e.b.y + d.ucs_origin.y);
        break;
      case DxfEntityKind::Circle:
        b.add(cx - r, cy - r);
        b.add(cx + r, cy + r);
        break;
      case DxfEntityKind::Arc: {
        // fmod keeps the sign of its first operand, so -30 becomes 330 after the correction. The
        // base angle turns the whole arc and cancels out of the sweep.
        double start = std::fmod(e.start_angle + d.angle_base, 360.0);
        if (start < 0) start += 360;
        double sweep = std::fmod(e.end_angle - e.start_angle, 360.0);
        // An arc from 350 to 10 has a remainder of -340 and so a sweep of 20; the loop below then
        // adds its rightmost point at 360. Equal angles, or 0 and 360, give a full circle.
        if (sweep <= 0) sweep += 360;
        // Finite angles can still overflow when added or subtracted, and fmod of infinity is NaN.
        if (!std::isfinite(start) || !std::isfinite(sweep)) break;
        auto at = [&](double degrees) { b.add(cx + r * std::cos(degrees * kDegree), cy + r * std::sin(degrees * kDegree)); };
        at(start);
        at(start + sweep);
        // The axis points the arc passes: 0, 90, 180, 270 degrees (and once more round).
        for (int quadrant = 0; quadrant < 8; ++quadrant)
          if (quadrant * 90.0 > start && quadrant * 90.0 < start + sweep) at(quadrant * 90.0);
        break;
      }
    }
  }
  return b;
}

// The order of the two ends does not matter. The limit is applied before the cast because
// converting a double outside the range of int is undefined.
int Dimension(double from, double to) {
  const double size = std::fabs(to - from) * 1.0;
  if (!std::isfinite(size)) return 32767;
  return static_cast<int>(std::min(32767.0, std::nearbyint(size)));
}

}  // namespace

// Gives the first layer with exactly this name, or null. The pointer leads into the vector and is
// no longer valid once that reallocates.
const DxfLayer* DxfDrawing::findLayer(const std::string& name) const {
  for (const DxfLayer& layer : layers)
    if (layer.name == name) return &layer;
  return nullptr;
}

// A null result can go straight to PenStyleForLineType, which answers Solid for it.
const DxfLineType* DxfDrawing::findLineType(const std::string& name) const {
  for (const DxfLineType& type : line_types)
    if (type.name == name) return &type;
  return nullptr;
}

int DxfDrawing::pixelWidth() const { return Dimension(ext_min.x, ext_max.x); }
int DxfDrawing::pixelHeight() const { return Dimension(ext_min.y, ext_max.y); }

DxfDrawing ReadDxf(std::span<const std::uint8_t> data) {
  GroupReader reader(data);
  std::optional<Group> g = reader.next();
  if (!g || g->code != 0 || g->value != "SECTION") throw Error(ErrorCode::Corrupt, kInvalidDxfFile);

  DxfDrawing drawing;
  bool have_min = false, have_max = false;
  std::string section;
  std::string variable;
  // Names the vector whose last element receives the following groups; it is set right after an
  // element is appended, so back() always has one to return.
  enum class Item { None, LineType, Layer, Entity } item = Item::None;

  for (g = reader.next(); g; g = reader.next()) {
    const int code = g->code;
    const std::string_view value = g->value;
    if (code == 0) {
      // Reset before the value is looked at, so that the groups of an entity not read here, such
      // as TEXT, cannot overwrite the LINE before it.
      item = Item::None;
      if (value == "SECTION") {
        section.clear();
      } else if (value == "ENDSEC") {
        section.clear();
      } else if (value == "EOF") {
        break;
      } else if (section == "TABLES" && value == "LTYPE") {
        drawing.line_types.emplace_back();
        item = Item::LineType;
      } else if (section == "TABLES" && value == "LAYER") {
        drawing.layers.emplace_back();
        item = Item::Layer;
      } else if (section == "ENTITIES" && (value == "LINE" || value == "ARC" || value == "CIRCLE")) {
        DxfEntity e;
        e.kind = value == "LINE" ? DxfEntityKind::Line : value == "ARC" ? DxfEntityKind::Arc : DxfEntityKind::Circle;
        drawing.entities.push_back(e);
        item = Item::Entity;
      }
      continue;
    }
    // Code 2 names the section only while no name is set; later the same code carries the name of
    // a line type or layer.
    if (code == 2 && section.empty() && item == Item::None) {
      section = std::string(value);
      continue;
    }
    if (section == "HEADER") {
      // Code 9 names a header variable, and the groups up to the next code 9 belong to it.
      if (code == 9) {
        variable = std::string(value);
      } else if (variable == "$EXTMIN") {
        SetCoordinate(drawing.ext_min, code, 10, value);
        have_min = true;
      } else if (variable == "$EXTMAX") {
        SetCoordinate(drawing.ext_max, code, 10, value);
        have_max = true;
      } else if (variable == "$UCSORG") {
        SetCoordinate(drawing.ucs_origin, code, 10, value);
      } else if (variable == "$ANGBASE" && code == 50) {
        drawing.angle_base = ToDouble(value);
      }
      continue;
    }
    switch (item) {
      case Item::LineType: {
        // At most 64 dash elements are kept; further ones are dropped.
        DxfLineType& t = drawing.line_types.back();
        if (code == 2) t.name = std::string(value);
        else if (code == 49 && t.elements.size() < 64) t.elements.push_back(ToDouble(value));
        break;
      }
      case Item::Layer: {
        DxfLayer& l = drawing.layers.back();
        if (code == 2) l.name = std::string(value);
        else if (code == 62) l.colour = ToInt(value);
        else if (code == 6) l.line_type = std::string(value);
        break;
      }
      case Item::Entity: {
        DxfEntity& e = drawing.entities.back();
        if (code == 8) e.layer = std::string(value);
        else if (code == 10 || code == 20) SetCoordinate(e.a, code, 10, value);
        else if (code == 11 || code == 21) SetCoordinate(e.b, code, 11, value);
        else if (code == 40) e.radius = ToDouble(value);
        else if (code == 50) e.start_angle = ToDouble(value);
        else if (code == 51) e.end_angle = ToDouble(value);
        break;
      }
      case Item::None: break;
    }
  }
  // Decided after the loop, when both corners are complete. The flag stays false even when the
  // entities supply the box, so a caller can tell the two cases apart.
  drawing.has_extents = have_min && have_max && !ArePlaceholders(drawing.ext_min, drawing.ext_max);
  if (!drawing.has_extents) {
    // Unset extents: the drawing is as large as what it draws (nothing at all: 0 by 0).
    const Bounds b = EntityBounds(drawing);
    drawing.ext_min = {b.min_x, b.min_y};
    drawing.ext_max = {b.max_x, b.max_y};
  }
  return drawing;
}

// Gaps are not counted, and the order of the tests matters. Elements 12, -3, 0, -3 hold one dash
// and one dot and give DashDot; a second 0 gives DashDotDot. Gaps alone count as Solid.
DxfPenStyle PenStyleForLineType(const DxfLineType* line_type) {
  if (!line_type || line_type->elements.empty()) return DxfPenStyle::Solid;
  int dashes = 0, dots = 0;
  for (double e : line_type->elements) {
    if (e > 0) ++dashes;
    else if (e == 0) ++dots;
  }
  if (dashes == 0 && dots > 0) return DxfPenStyle::Dot;
  if (dashes >= 1 && dots == 1) return DxfPenStyle::DashDot;
  if (dashes >= 1 && dots >= 2) return DxfPenStyle::DashDotDot;
  if (dashes == 0) return DxfPenStyle::Solid;
  return DxfPenStyle::Dash;
}

std::uint32_t DxfColour(int colour_number) {
  static constexpr std::uint32_t kTable[16] = {
      0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0x000000,
      0x808080, 0xC0C0C0, 0x800000, 0x808000, 0x008000, 0x008080, 0x000080, 0x800080,
  };
  // A negative number marks a layer that is switched off; its colour is the magnitude.
  const long n = colour_number < 0 ? -static_cast<long>(colour_number) : colour_number;
  // Colours 2, -2 and 18 all reach entry 2, yellow.
  return kTable[n % 16];
}

}  // namespace vistrel
