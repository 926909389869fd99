// Writes the EMF fixtures of tests/formats/vector with libEMF, an independent EMF writer.
// Build and run: see tests/data/vector/README.md.
#include <libEMF/emf.h>

#include <cstdio>

namespace {

// A metafile whose frame is width x height reference-device pixels (libEMF: 1024 x 768 pixels
// on 320 x 240 mm, 3.2 pixels per mm).
HDC Begin(const char* name, int width, int height) {
  RECT frame = {0, 0, width * 100 * 10 / 32, height * 100 * 10 / 32};
  return CreateEnhMetaFileA(0, name, &frame, nullptr);
}

void End(HDC dc) { DeleteEnhMetaFile(CloseEnhMetaFile(dc)); }

void Shapes() {
  HDC dc = Begin("emf_shapes.emf", 200, 100);
  HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(dc, black);
  SelectObject(dc, red);
  Rectangle(dc, 10, 10, 90, 60);  // red, black outline
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(dc, blue);
  Ellipse(dc, 110, 10, 190, 90);  // blue disc
  HPEN green = CreatePen(PS_SOLID, 5, RGB(0, 160, 0));
  SelectObject(dc, green);
  MoveToEx(dc, 10, 80, nullptr);
  LineTo(dc, 90, 80);  // thick green line at y = 80
  SelectObject(dc, GetStockObject(NULL_PEN));
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  SelectObject(dc, yellow);
  POINT tri[3] = {{20, 65}, {40, 65}, {30, 75}};
  Polygon(dc, tri, 3);
  End(dc);
}

void MapModes() {
  // Logical units 10x the device: a window of 2000 x 1000 on a viewport of 200 x 100.
  HDC dc = Begin("emf_mapmode.emf", 200, 100);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 2000, 1000, nullptr);
  SetViewportExtEx(dc, 200, 100, nullptr);
  SelectObject(dc, GetStockObject(NULL_PEN));
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
  SelectObject(dc, magenta);
  Rectangle(dc, 1000, 0, 2000, 500);  // right half of the top half
  SaveDC(dc);
  HBRUSH cyan = CreateSolidBrush(RGB(0, 255, 255));
  SelectObject(dc, cyan);
  RestoreDC(dc, -1);  // back to magenta
  Rectangle(dc, 0, 500, 500, 1000);  // bottom-left quarter
  End(dc);
}

void PathsAndText() {
  HDC dc = Begin("emf_path_text.emf", 200, 100);
  SelectObject(dc, GetStockObject(NULL_PEN));
  HBRUSH orange = CreateSolidBrush(RGB(255, 128, 0));
  SelectObject(dc, orange);
  BeginPath(dc);
  MoveToEx(dc, 10, 10, nullptr);
  LineTo(dc, 90, 10);
  LineTo(dc, 90, 90);
  LineTo(dc, 10, 90);
  CloseFigure(dc);
  EndPath(dc);
  FillPath(dc);  // orange square
  HFONT font = CreateFontA(-40, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Sans");
  SelectObject(dc, font);
  SetTextColor(dc, RGB(0, 0, 128));
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 110, 30, "HH", 2);
  End(dc);
}

}  // namespace

int main() {
  Shapes();
  MapModes();
  PathsAndText();
  std::puts("written");
  return 0;
}
