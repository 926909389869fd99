// Vistrel - picture viewer and organiser.
// The record families of the EMF player, one file each.
#pragma once

#include <cstdint>
#include <span>

#include "formats/metafile/byte_cursor.h"
#include "picture/metafile/gdi_canvas.h"

namespace vistrel::emf {

// One record: its type, its bytes (offsets inside a record count from its start) and a cursor
// placed after the type and size words.
struct Record {
  std::uint32_t type;
  std::span<const std::uint8_t> bytes;
  ByteCursor c;
};

// Each returns false when it does not handle the type. A handled record whose fields run past
// its end leaves the cursor failed, which ends playback.
bool PlayObjectRecord(gdi::GdiCanvas& canvas, Record& r);
bool PlayDrawRecord(gdi::GdiCanvas& canvas, Record& r);

}  // namespace vistrel::emf
