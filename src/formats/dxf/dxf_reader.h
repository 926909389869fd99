// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vistrel {

inline constexpr const char* kInvalidDxfFile = "Invalid DXF file";
inline constexpr const char* kDxfAssignMismatch = "TDxf.Assign can only assign from other TDxf's";

struct DxfPoint {
  double x = 0, y = 0;
};

enum class DxfPenStyle { Solid, Dash, Dot, DashDot, DashDotDot };

struct DxfLineType {
  std::string name;
  std::vector<double> elements;  // dash lengths: positive dash, negative gap, 0 dot
};

struct DxfLayer {
  std::string name;
  int colour = 7;
  std::string line_type;
};

enum class DxfEntityKind { Line, Arc, Circle };

struct DxfEntity {
  DxfEntityKind kind = DxfEntityKind::Line;
  std::string layer;
  DxfPoint a;               // start (LINE) or centre (ARC, CIRCLE)
  DxfPoint b;               // end (LINE)
  double radius = 0;
  double start_angle = 0;   // degrees, counter-clockwise
  double end_angle = 360;
};

struct DxfDrawing {
  DxfPoint ext_min, ext_max, ucs_origin;
  double angle_base = 0;  // degrees
  // Whether the header gave both extents. Without them (or with the +-1e20 placeholders some
  // writers leave), ext_min and ext_max hold the box around the LINE, ARC and CIRCLE entities.
  bool has_extents = false;
  std::vector<DxfLineType> line_types;
  std::vector<DxfLayer> layers;
  std::vector<DxfEntity> entities;

  const DxfLayer* findLayer(const std::string& name) const;
  const DxfLineType* findLineType(const std::string& name) const;
  // Width and height in pixels: the extents times the scale, rounded, at most 32767 each.
  int pixelWidth() const;
  int pixelHeight() const;
};

// Reads an ASCII DXF file. Comment groups (code 999) are skipped wherever they stand. Throws
// Error(kInvalidDxfFile) when the first other group is not a SECTION or a group code cannot be
// read as a number after three tries.
DxfDrawing ReadDxf(std::span<const std::uint8_t> data);

// The pen style that a line type's dash elements describe.
DxfPenStyle PenStyleForLineType(const DxfLineType* line_type);

// The 16-colour table indexed by the layer's colour number modulo 16, as 0xRRGGBB.
std::uint32_t DxfColour(int colour_number);

}  // namespace vistrel
