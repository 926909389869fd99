// Vistrel - picture viewer and organiser.
#include "platform/display_profile.h"

// Qt first: Xlib's macros (None, Bool, Status) break Qt's headers included after them.
#include <QGuiApplication>
#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vistrel {

namespace {

// A profile larger than this is no display profile; the property is not read further.
constexpr long kMaxProfileLongs = (16L << 20) / 4;

}  // namespace

std::vector<std::uint8_t> ReadX11DisplayProfile(const std::string& display, int screen) {
  std::vector<std::uint8_t> profile;
  const std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(display.empty() ? nullptr : display.c_str()),
                                                      XCloseDisplay);
  if (!x || screen < 0 || screen >= ScreenCount(x.get())) return profile;
  const std::string name = screen == 0 ? "_ICC_PROFILE" : "_ICC_PROFILE_" + std::to_string(screen);
  const Atom atom = XInternAtom(x.get(), name.c_str(), True);
  if (atom == None) return profile;  // nobody ever set it
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(x.get(), RootWindow(x.get(), screen), atom, 0, kMaxProfileLongs, False,
                                        AnyPropertyType, &type, &format, &items, &after, &data);
  if (status == Success && data && format == 8 && after == 0) profile.assign(data, data + items);
  if (data) XFree(data);
  return profile;
}

std::vector<std::uint8_t> ReadDisplayProfile() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return {};
  return ReadX11DisplayProfile();
}

}  // namespace vistrel
