// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include <QMap>

#include "platform/settings_store.h"
#include "platform/wallpaper_service.h"
#include "platform/wallpaper_settings.h"

namespace vistrel {
namespace {

// Records every call; programs listed in `missing` are not on the path, those in `failing`
// exit with 1.
class RecordingRunner : public ProcessRunner {
 public:
  // Only available() looks at this list; run() would still answer for a program named here.
  QStringList missing;
  // Holds program names or, for gsettings calls, key names; run() compares both.
  QStringList failing;
  QByteArray listing;  // output of a "-l" call
  std::vector<ToolCall> calls;

  // Asking is not recorded, so `calls` holds nothing but programs that were run.
  bool available(const QString& program) const override { return !missing.contains(program); }
  Result run(const QString& program, const QStringList& arguments) override {
    calls.push_back({program, arguments, true});
    Result r;
    r.started = true;
    // In "set <schema> <key> <value>" the item at index 2 is the key, so a single gsettings call
    // can be made to fail. value() gives an empty string for shorter lists instead of failing.
    // Whole strings are compared: "picture-uri" does not match "picture-uri-dark".
    r.exit_code = failing.contains(arguments.value(2)) || failing.contains(program) ? 1 : 0;
    if (arguments.contains(QStringLiteral("-l"))) r.output = listing;
    return r;
  }
};

// Flattens each call to one line, the program and then its arguments joined by blanks, for
// comparison with readable text. The bounds between arguments are lost here, so a test that cares
// about them must look at the arguments themselves.
QStringList Programs(const std::vector<ToolCall>& calls) {
  QStringList p;
  for (const ToolCall& c : calls) p << c.program + QLatin1Char(' ') + c.arguments.join(QLatin1Char(' '));
  return p;
}

// The desktop name may be a list separated by colons: "ubuntu:GNOME" is recognised by its second
// part, and "Budgie:GNOME" counts as Budgie although GNOME is named too. The display decides when
// no name is recognised: "i3" with ":1" is bare X, "sway" without a display is none.
TEST(WallpaperDesktop, IsPickedFromTheSession) {
  const struct {
    const char* desktop;
    const char* display;
    WallpaperDesktop expected;
  } cases[] = {
      {"GNOME", "", WallpaperDesktop::Gnome},
      {"ubuntu:GNOME", ":0", WallpaperDesktop::Gnome},
      {"Budgie:GNOME", "", WallpaperDesktop::Budgie},
      {"X-Cinnamon", "", WallpaperDesktop::Cinnamon},
      {"MATE", "", WallpaperDesktop::Mate},
      {"KDE", "", WallpaperDesktop::Plasma},
      {"XFCE", "", WallpaperDesktop::Xfce},
      {"", ":0", WallpaperDesktop::BareX},
      {"i3", ":1", WallpaperDesktop::BareX},
      {"", "", WallpaperDesktop::None},
      {"sway", "", WallpaperDesktop::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DetectWallpaperDesktop({QString::fromLatin1(c.desktop), QString::fromLatin1(c.display)}), c.expected)
        << c.desktop;
}

// CallsFor() is given no runner, so the command lines are compared without starting anything. The
// order of the calls is part of the expectation.
TEST(WallpaperCalls, EachDesktopGetsItsToolsExactArguments) {
  // The blank in the folder name makes the two notations differ: the picture-uri keys take the URI
  // with "%20", while MATE's picture-filename and the other tools take the plain path.
  const QString file = QStringLiteral("/home/u/My Pictures/VistrelWallpaper.bmp");
  const QString uri = QStringLiteral("file:///home/u/My%20Pictures/VistrelWallpaper.bmp");
  const QString g = QStringLiteral("org.gnome.desktop.background");
  // Builds the expected line in the form that Programs() produces, so the two must change
  // together.
  auto gs = [](const QString& schema, const char* key, const QString& value) {
    return QStringLiteral("gsettings set ") + schema + QLatin1Char(' ') + QLatin1String(key) + QLatin1Char(' ') + value;
  };
  const struct {
    WallpaperDesktop desktop;
    WallpaperStyle style;
    QStringList expected;
  } cases[] = {
      {WallpaperDesktop::Gnome, WallpaperStyle::Tiled,
       {gs(g, "picture-uri", uri), gs(g, "picture-uri-dark", uri), gs(g, "picture-options", QStringLiteral("wallpaper"))}},
      {WallpaperDesktop::Budgie, WallpaperStyle::Centered,
       {gs(g, "picture-uri", uri), gs(g, "picture-uri-dark", uri), gs(g, "picture-options", QStringLiteral("centered"))}},
      {WallpaperDesktop::Cinnamon, WallpaperStyle::Stretched,
       {gs(QStringLiteral("org.cinnamon.desktop.background"), "picture-uri", uri),
        gs(QStringLiteral("org.cinnamon.desktop.background"), "picture-options", QStringLiteral("stretched"))}},
      {WallpaperDesktop::Mate, WallpaperStyle::Stretched,
       {gs(QStringLiteral("org.mate.background"), "picture-filename", file),
        gs(QStringLiteral("org.mate.background"), "picture-options", QStringLiteral("stretched"))}},
      {WallpaperDesktop::Plasma, WallpaperStyle::Tiled, {QStringLiteral("plasma-apply-wallpaperimage ") + file}},
      {WallpaperDesktop::BareX, WallpaperStyle::Tiled, {QStringLiteral("feh --bg-tile ") + file}},
      {WallpaperDesktop::BareX, WallpaperStyle::Centered, {QStringLiteral("feh --bg-center ") + file}},
      {WallpaperDesktop::BareX, WallpaperStyle::Stretched, {QStringLiteral("feh --bg-scale ") + file}},
      {WallpaperDesktop::None, WallpaperStyle::Tiled, {}},
  };
  for (const auto& c : cases) {
    const auto calls = WallpaperService::CallsFor(c.desktop, file, c.style);
    // The desktop is printed as a number because a scoped enum has no stream output of its own.
    EXPECT_EQ(Programs(calls), c.expected) << static_cast<int>(c.desktop);
    // Arguments are separate list items: the blank in the file name stays inside one argument.
    for (const ToolCall& call : calls)
      if (call.program != QLatin1String("gsettings")) {
        // gsettings calls are left out because they end in the value of a key, which may be an
        // option such as "wallpaper" instead of the file.
        EXPECT_EQ(call.arguments.last(), file);
      }
  }
}

// Of the four listed properties only the two ending in "last-image" count, and each yields two
// calls: one sets the image, the other the "image-style" beside it. The style property is not in
// the listing, hence "-n -t int", which lets xfconf-query create it with a type.
TEST(WallpaperCalls, XfceSetsEveryMonitorsImageAndStyle) {
  const QStringList listing = {QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image"),
                               QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/color-style"),
                               QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0/last-image"),
                               QStringLiteral("/desktop-icons/style")};
  const auto calls =
      WallpaperService::CallsFor(WallpaperDesktop::Xfce, QStringLiteral("/w.bmp"), WallpaperStyle::Stretched, listing);
  EXPECT_EQ(Programs(calls),
            (QStringList{
                QStringLiteral("xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorHDMI-1/workspace0/last-image -s /w.bmp"),
                QStringLiteral("xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorHDMI-1/workspace0/image-style "
                               "-n -t int -s 3"),
                QStringLiteral("xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitoreDP-1/workspace0/last-image -s /w.bmp"),
                QStringLiteral("xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitoreDP-1/workspace0/image-style "
                               "-n -t int -s 3")}));
  // Tiled is style 2, centred 1.
  EXPECT_EQ(WallpaperService::CallsFor(WallpaperDesktop::Xfce, QStringLiteral("/w.bmp"), WallpaperStyle::Tiled, {})
                .back()
                .arguments.last(),
            QStringLiteral("2"));
  // Even with an empty listing there must be calls, since back() needs an element. The last call
  // sets the style, and its last argument is the number.
  EXPECT_EQ(WallpaperService::CallsFor(WallpaperDesktop::Xfce, QStringLiteral("/w.bmp"), WallpaperStyle::Centered, {})
                .back()
                .arguments.last(),
            QStringLiteral("1"));
}

// The test keeps its own share of the runner, so it can change the answers between calls to
// apply() and read the record afterwards. The blocks share that one runner, so what an earlier
// block left in it has to be cleared where it matters.
TEST(WallpaperService, RunsTheDesktopsToolAndReportsTheOutcome) {
  auto runner = std::make_shared<RecordingRunner>();
  {
    WallpaperService service(runner, {QStringLiteral("XFCE"), QString()});
    runner->listing = "/backdrop/screen0/monitor1/workspace0/last-image\n";
    EXPECT_TRUE(service.apply(QStringLiteral("/w.bmp"), WallpaperStyle::Centered));
    // An assertion that ends the test, because the next lines index into the calls.
    ASSERT_EQ(runner->calls.size(), 3u);  // the listing, then image and style
    EXPECT_EQ(runner->calls[0].arguments, (QStringList{QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l")}));
    // Index 3 follows "-c", "xfce4-desktop" and "-p". The path comes from the runner's listing,
    // without its line feed.
    EXPECT_EQ(runner->calls[1].arguments.value(3), QStringLiteral("/backdrop/screen0/monitor1/workspace0/last-image"));
  }
  {
    // An older GNOME without the dark key still counts as changed.
    runner->calls.clear();
    // This is the key at index 2 of the second gsettings call, so that call alone exits with 1.
    runner->failing = QStringList{QStringLiteral("picture-uri-dark")};
    WallpaperService service(runner, {QStringLiteral("GNOME"), QString()});
    EXPECT_TRUE(service.apply(QStringLiteral("/w.bmp"), WallpaperStyle::Tiled));
    // All three calls were made, so the failure in the middle did not keep picture-options from
    // being set.
    EXPECT_EQ(runner->calls.size(), 3u);
    // Now the main key fails while the dark one succeeds, and that is enough for apply() to report
    // failure.
    runner->failing = QStringList{QStringLiteral("picture-uri")};
    EXPECT_FALSE(service.apply(QStringLiteral("/w.bmp"), WallpaperStyle::Tiled));
  }
  {
    // No tool on the path, or no desktop at all: nothing runs and the change is reported as failed.
    runner->calls.clear();
    // With no failing entries left, the missing tool is the only reason for the first result
    // below.
    runner->failing.clear();
    runner->missing = QStringList{QStringLiteral("plasma-apply-wallpaperimage")};
    // A display is given and feh counts as available, yet the empty record shows that a recognised
    // desktop does not fall back to the bare X tool.
    EXPECT_FALSE(WallpaperService(runner, {QStringLiteral("KDE"), QStringLiteral(":0")})
                     .apply(QStringLiteral("/w.bmp"), WallpaperStyle::Tiled));
    EXPECT_FALSE(WallpaperService(runner, {QString(), QString()}).apply(QStringLiteral("/w.bmp"), WallpaperStyle::Tiled));
    EXPECT_TRUE(runner->calls.empty());
  }
}

// Starts real processes, so "printf" and "false" must be on the path of the machine that runs the
// tests.
TEST(QProcessRunner, PassesEachArgumentAsIsWithoutAShell) {
  QProcessRunner runner;
  ASSERT_TRUE(runner.available(QStringLiteral("printf")));
  EXPECT_FALSE(runner.available(QStringLiteral("no-such-program-vistrel")));
  // Blanks, quotes and shell operators arrive untouched in one argument.
  const auto r = runner.run(QStringLiteral("printf"), {QStringLiteral("[%s]"), QStringLiteral("a b;$(echo x)'\"")});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, QByteArray("[a b;$(echo x)'\"]"));
  // A program that cannot be started is told apart by `started`, not by an exit code.
  EXPECT_FALSE(runner.run(QStringLiteral("no-such-program-vistrel"), {}).started);
  // Here the program does run, and its own failure must come through in the exit code.
  EXPECT_NE(runner.run(QStringLiteral("false"), {}).exit_code, 0);
}

// Tiled gives "1" and "0", centred "0" and "0", stretched "0" and "2". Tiled and centred share the
// style "0", so only TileWallpaper tells them apart. The values are stored as text, not as
// numbers.
TEST(WallpaperSettings, StoresTheValuesUnderTheDesktopKey) {
  const struct {
    bool tiled, stretched;
    const char* tile;
    const char* style;
  } cases[] = {{true, false, "1", "0"}, {false, false, "0", "0"}, {false, true, "0", "2"}};
  for (const auto& c : cases) {
    // A new store for each row, so a value left by the row before cannot satisfy the checks.
    MemorySettingsStore store;
    EXPECT_TRUE(WriteWallpaperValues(store, QStringLiteral("/d/VistrelWallpaper.bmp"), c.tiled, c.stretched));
    EXPECT_EQ(store.value(kDesktopKey, QString(), QStringLiteral("Wallpaper")), QStringLiteral("/d/VistrelWallpaper.bmp"));
    EXPECT_EQ(store.value(kDesktopKey, QString(), QStringLiteral("TileWallpaper")), QString::fromLatin1(c.tile));
    EXPECT_EQ(store.value(kDesktopKey, QString(), QStringLiteral("WallpaperStyle")), QString::fromLatin1(c.style));
  }
  MemorySettingsStore store;
  WriteCurrentWallpaperSet(store, QStringLiteral("/s/set.snv"));
  // The key, section and name are spelt out here, so moving the value to another place makes this
  // test fail.
  EXPECT_EQ(store.value(QStringLiteral("Software\\Tamberlyn\\Scenovar"), QStringLiteral("Options"), QStringLiteral("UseSet")),
            QStringLiteral("/s/set.snv"));
}

}  // namespace
}  // namespace vistrel
