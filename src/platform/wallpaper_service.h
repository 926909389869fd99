// Vistrel - picture viewer and organiser.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace vistrel {

enum class WallpaperStyle { Tiled, Centered, Stretched };

// Starts external programs with an argument list (never through a shell) and waits for them.
class ProcessRunner {
 public:
  struct Result {
    bool started = false;
    int exit_code = -1;
    QByteArray output;  // standard output
  };
  virtual ~ProcessRunner() = default;
  // True when the program can be found on the search path.
  virtual bool available(const QString& program) const = 0;
  virtual Result run(const QString& program, const QStringList& arguments) = 0;
};

// The real backend: QProcess with a time limit, so a hanging tool cannot freeze the viewer.
class QProcessRunner : public ProcessRunner {
 public:
  bool available(const QString& program) const override;
  Result run(const QString& program, const QStringList& arguments) override;
};

// What the session tells about the running desktop.
struct DesktopSession {
  QString current_desktop;  // $XDG_CURRENT_DESKTOP, a colon-separated list ("ubuntu:GNOME")
  QString display;          // $DISPLAY; a bare X session has one
  static DesktopSession FromEnvironment();
};

enum class WallpaperDesktop { Gnome, Budgie, Cinnamon, Mate, Plasma, Xfce, BareX, None };

// The desktop whose own tool sets the wallpaper; BareX when no known desktop runs but an X
// display does; None otherwise.
WallpaperDesktop DetectWallpaperDesktop(const DesktopSession& session);

// One program call.
struct ToolCall {
  QString program;
  QStringList arguments;
  bool required = true;  // false: its failure does not make the whole change fail
  bool operator==(const ToolCall&) const = default;
};

// Applies a picture file as the desktop wallpaper with the running desktop's own tool.
class WallpaperService {
 public:
  WallpaperService(std::shared_ptr<ProcessRunner> runner, DesktopSession session)
      : runner_(std::move(runner)), session_(std::move(session)) {}

  // The calls that set `file` with `style` on `desktop`. For Xfce, `xfce_properties` is the
  // listing of the xfce4-desktop channel (one property a line); every monitor's and workspace's
  // "last-image" there is set.
  static std::vector<ToolCall> CallsFor(WallpaperDesktop desktop, const QString& file, WallpaperStyle style,
                                        const QStringList& xfce_properties = {});

  // True when the desktop took the picture; false when no usable tool was found or it failed.
  bool apply(const QString& file, WallpaperStyle style);

 private:
  std::shared_ptr<ProcessRunner> runner_;
  DesktopSession session_;
};

}  // namespace vistrel
