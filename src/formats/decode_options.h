// Vistrel - picture viewer and organiser.
#pragma once

namespace vistrel {

// What the decoders of photos do besides decoding. One value travels from the setting
// "Main/AutoRotate" (the window, the thumbnail dialog) or the command line's --no-auto-rotate
// down to every decoder, so that all paths that turn a file into pixels agree.
struct DecodeOptions {
  // Turn the picture upright by its EXIF orientation (all eight values, mirrors included).
  // Off: the stored pixels as they are. Colour management does not depend on it.
  bool auto_rotate = true;
  friend bool operator==(const DecodeOptions&, const DecodeOptions&) = default;
};

}  // namespace vistrel
