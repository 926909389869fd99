// Vistrel - picture viewer and organiser.
#include "platform/wallpaper_service.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

namespace vistrel {

namespace {

// Sets the wallpaper by running the command-line tool that fits the running desktop. apply()
// detects the desktop from the session, checks that its program can be found, has CallsFor() turn
// desktop, file and style into a list of calls, and runs them in order through the runner. Xfce
// needs one more call beforehand, a listing of its properties, because the calls depend on which
// of them exist. CallsFor() starts nothing itself, so its lists can be compared without any tool
// installed.
constexpr int kToolTimeoutMs = 15000;

// Shared by the GNOME, Budgie, Cinnamon and MATE calls; tiling is spelled "wallpaper" there.
// Stretched leaves the switch for the last return, so each path yields a value.
QString GnomeOptions(WallpaperStyle style) {
  switch (style) {
    case WallpaperStyle::Tiled: return QStringLiteral("wallpaper");
    case WallpaperStyle::Centered: return QStringLiteral("centered");
    case WallpaperStyle::Stretched: break;
  }
  return QStringLiteral("stretched");
}

// xfce4-desktop's image-style values.
QString XfceStyle(WallpaperStyle style) {
  switch (style) {
    case WallpaperStyle::Tiled: return QStringLiteral("2");
    case WallpaperStyle::Centered: return QStringLiteral("1");
    case WallpaperStyle::Stretched: break;
  }
  return QStringLiteral("3");
}

QString FehOption(WallpaperStyle style) {
  switch (style) {
    case WallpaperStyle::Tiled: return QStringLiteral("--bg-tile");
    case WallpaperStyle::Centered: return QStringLiteral("--bg-center");
    case WallpaperStyle::Stretched: break;
  }
  return QStringLiteral("--bg-scale");
}

// Only builds the call. The value travels as one argument, so a path with spaces needs no shell
// quoting.
ToolCall Gsettings(const QString& schema, const QString& key, const QString& value, bool required = true) {
  return {QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value}, required};
}

// Must name the same program that CallsFor() puts in its calls, since apply() checks only this one
// for availability. Empty means there is no tool to use.
QString ProgramFor(WallpaperDesktop desktop) {
  switch (desktop) {
    case WallpaperDesktop::Gnome:
    case WallpaperDesktop::Budgie:
    case WallpaperDesktop::Cinnamon:
    case WallpaperDesktop::Mate: return QStringLiteral("gsettings");
    case WallpaperDesktop::Plasma: return QStringLiteral("plasma-apply-wallpaperimage");
    case WallpaperDesktop::Xfce: return QStringLiteral("xfconf-query");
    case WallpaperDesktop::BareX: return QStringLiteral("feh");
    case WallpaperDesktop::None: break;
  }
  return {};
}

}  // namespace

bool QProcessRunner::available(const QString& program) const {
  return !QStandardPaths::findExecutable(program).isEmpty();
}

ProcessRunner::Result QProcessRunner::run(const QString& program, const QStringList& arguments) {
  Result result;
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(program, arguments);
  // The limit applies to starting and finishing separately, so one call can block for about twice
  // the constant. On this return the result still says not started, with exit code -1.
  if (!process.waitForStarted(kToolTimeoutMs)) return result;
  result.started = true;
  if (!process.waitForFinished(kToolTimeoutMs)) {
    process.kill();
    // Gives the killed process up to a second to end before QProcess is destroyed. The result then
    // has started true, exit code -1 and no output, which apply() counts as a failure.
    process.waitForFinished(1000);
    return result;
  }
  result.output = process.readAllStandardOutput();
  // The exit code means nothing after a crash, so -1 stands in and cannot be mistaken for success.
  result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return result;
}

DesktopSession DesktopSession::FromEnvironment() {
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  return {env.value(QStringLiteral("XDG_CURRENT_DESKTOP")), env.value(QStringLiteral("DISPLAY"))};
}

WallpaperDesktop DetectWallpaperDesktop(const DesktopSession& session) {
  const QStringList names = session.current_desktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  // The more specific names come first: Budgie and Cinnamon sessions also name GNOME.
  auto has = [&names](const char* name) {
    // Compares whole entries, not substrings: "ubuntu:GNOME" is tested as "ubuntu" and "GNOME".
    for (const QString& n : names)
      if (n.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  if (has("Budgie")) return WallpaperDesktop::Budgie;
  if (has("X-Cinnamon") || has("Cinnamon")) return WallpaperDesktop::Cinnamon;
  if (has("MATE")) return WallpaperDesktop::Mate;
  if (has("KDE")) return WallpaperDesktop::Plasma;
  if (has("XFCE")) return WallpaperDesktop::Xfce;
  // Tested after the others because "X-Cinnamon:GNOME" would match here too and get GNOME's schema
  // instead of Cinnamon's.
  if (has("GNOME") || has("Unity") || has("ubuntu")) return WallpaperDesktop::Gnome;
  // Also reached when a desktop is named but not known: "i3" with display ":0" gives BareX, and
  // without a display None.
  if (!session.display.isEmpty()) return WallpaperDesktop::BareX;
  return WallpaperDesktop::None;
}

std::vector<ToolCall> WallpaperService::CallsFor(WallpaperDesktop desktop, const QString& file, WallpaperStyle style,
                                                 const QStringList& xfce_properties) {
  const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
  switch (desktop) {
    case WallpaperDesktop::Gnome:
    case WallpaperDesktop::Budgie: {
      const QString schema = QStringLiteral("org.gnome.desktop.background");
      // picture-uri-dark exists from GNOME 42 on; older desktops lack the key.
      return {Gsettings(schema, QStringLiteral("picture-uri"), uri),
              Gsettings(schema, QStringLiteral("picture-uri-dark"), uri, false),
              Gsettings(schema, QStringLiteral("picture-options"), GnomeOptions(style))};
    }
    case WallpaperDesktop::Cinnamon: {
      const QString schema = QStringLiteral("org.cinnamon.desktop.background");
      return {Gsettings(schema, QStringLiteral("picture-uri"), uri),
              Gsettings(schema, QStringLiteral("picture-options"), GnomeOptions(style))};
    }
    case WallpaperDesktop::Mate: {
      // MATE's schema takes a plain file name, not a URI.
      const QString schema = QStringLiteral("org.mate.background");
      return {Gsettings(schema, QStringLiteral("picture-filename"), file),
              Gsettings(schema, QStringLiteral("picture-options"), GnomeOptions(style))};
    }
    case WallpaperDesktop::Plasma:
      return {{QStringLiteral("plasma-apply-wallpaperimage"), {file}, true}};
    case WallpaperDesktop::Xfce: {
      QStringList images;
      for (const QString& line : xfce_properties) {
        // Keeps "/backdrop/screen0/monitor0/workspace0/last-image" and drops its "image-style"
        // neighbour, which is derived again below.
        const QString property = line.trimmed();
        if (property.startsWith(QLatin1String("/backdrop/")) && property.endsWith(QLatin1String("/last-image")))
          images << property;
      }
      const QString channel = QStringLiteral("xfce4-desktop");
      std::vector<ToolCall> calls;
      if (images.isEmpty()) {
        // A desktop that never had a backdrop set: create the first monitor's properties.
        const QString base = QStringLiteral("/backdrop/screen0/monitor0/workspace0/");
        // The property does not exist yet, so -n creates it and -t gives its type. A failed
        // listing in apply() also leads here, as it leaves the list empty.
        calls.push_back({QStringLiteral("xfconf-query"),
                         {QStringLiteral("-c"), channel, QStringLiteral("-p"), base + QStringLiteral("last-image"),
                          QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), file},
                         true});
        calls.push_back({QStringLiteral("xfconf-query"),
                         {QStringLiteral("-c"), channel, QStringLiteral("-p"), base + QStringLiteral("image-style"),
                          QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"),
                          XfceStyle(style)},
                         true});
        return calls;
      }
      for (const QString& image : images) {
        // Cuts the ten characters of "last-image" and keeps the slash before them, so the style
        // lands beside its own image.
        const QString style_property = image.left(image.size() - QStringLiteral("last-image").size()) +
                                       QStringLiteral("image-style");
        calls.push_back({QStringLiteral("xfconf-query"),
                         {QStringLiteral("-c"), channel, QStringLiteral("-p"), image, QStringLiteral("-s"), file},
                         true});
        // The image path came from the listing and is simply set, but its style may be absent,
        // hence -n and a type here.
        calls.push_back({QStringLiteral("xfconf-query"),
                         {QStringLiteral("-c"), channel, QStringLiteral("-p"), style_property, QStringLiteral("-n"),
                          QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"), XfceStyle(style)},
                         true});
      }
      return calls;
    }
    case WallpaperDesktop::BareX:
      return {{QStringLiteral("feh"), {FehOption(style), file}, true}};
    case WallpaperDesktop::None: break;
  }
  return {};
}

bool WallpaperService::apply(const QString& file, WallpaperStyle style) {
  if (!runner_) return false;
  const WallpaperDesktop desktop = DetectWallpaperDesktop(session_);
  const QString program = ProgramFor(desktop);
  // An empty program has to stop here: CallsFor() returns no calls for None, and the loop below
  // would then end with ok still true.
  if (program.isEmpty() || !runner_->available(program)) return false;
  QStringList xfce_properties;
  if (desktop == WallpaperDesktop::Xfce) {
    const ProcessRunner::Result listing =
        runner_->run(program, {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l")});
    if (listing.started && listing.exit_code == 0)
      xfce_properties = QString::fromLocal8Bit(listing.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  bool ok = true;
  // A failure does not stop the loop, and earlier changes are not undone. On GNOME, a failing
  // picture-uri-dark leaves ok true, while a failing picture-options makes it false although the
  // picture is already set.
  for (const ToolCall& call : CallsFor(desktop, file, style, xfce_properties)) {
    const ProcessRunner::Result result = runner_->run(call.program, call.arguments);
    if (call.required && (!result.started || result.exit_code != 0)) ok = false;
  }
  return ok;
}

}  // namespace vistrel
