// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

// The display's colour profile as a colour-managed X11 desktop announces it: the ICC bytes in the
// root window's _ICC_PROFILE property (the "ICC Profiles in X" convention; screen n > 0 uses
// _ICC_PROFILE_n). `display` is an X display name; empty means $DISPLAY. Empty when there is no
// X server, no such property, or it is not a byte array.
std::vector<std::uint8_t> ReadX11DisplayProfile(const std::string& display = {}, int screen = 0);

// The profile of the screen the application shows on: the X11 one when Qt runs on X11 (xcb),
// else none (sRGB is then shown as it is).
std::vector<std::uint8_t> ReadDisplayProfile();

}  // namespace vistrel
