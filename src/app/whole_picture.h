// Vistrel - picture viewer and organiser.
// Commands that need every pixel of a picture shown in parts (turning, resizing, saving in
// another format, copying to the clipboard) first decode it whole, with a progress dialog that
// can cancel, or refuse when its bitmap cannot be held.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class QWidget;

namespace vistrel {

class Graphic;
class HugeJpegGraphic;

// What the system says a process could still take (MemAvailable); 0 when unknown.
std::uint64_t AvailableMemoryBytes();

// Why the whole bitmap of a width x height picture cannot be made: past the bitmap pixel limit,
// or needing more bytes than `available` (when known). Empty when it can.
QString WholePictureRefusal(int width, int height, std::uint64_t available);

// Decodes `huge` whole on a worker thread while a modal progress dialog with Cancel shows over
// `parent`. The picture as an ordinary JPEG graphic (keeping its file's bytes, so it still saves
// byte for byte), or null when cancelled. Throws Error when the decode fails.
std::unique_ptr<Graphic> DecodeWholePicture(QWidget* parent, const HugeJpegGraphic& huge);

// The object name of that dialog, for tests.
inline constexpr const char* kWholePictureDialogName = "dlgWholePicture";

}  // namespace vistrel
