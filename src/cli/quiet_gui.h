// Vistrel - picture viewer and organiser.
#pragma once

#include <QGuiApplication>
#include <memory>

namespace vistrel::cli {

// The QGuiApplication that drawing (metafiles, fonts) needs, on the offscreen platform. The command
// line stays the user's: Qt's own debug and warning messages never reach standard error (a
// critical one is printed as a "vistrel-cli:" line), and while Qt starts it looks into a private
// empty runtime folder when XDG_RUNTIME_DIR is not set, so it neither warns about the variable nor
// makes a /tmp/runtime-USER folder. `argc` must outlive the application.
std::unique_ptr<QGuiApplication> StartQuietGuiApplication(int& argc, char** argv);

}  // namespace vistrel::cli
