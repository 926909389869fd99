// Vistrel - picture viewer and organiser.
#include "cli/quiet_gui.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vistrel::cli {

namespace {

void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "vistrel-cli: %s\n", message.toLocal8Bit().constData());
}

// XDG_RUNTIME_DIR pointing at a fresh private folder for as long as it lives, when it was unset.
class StandInRuntimeFolder {
 public:
  StandInRuntimeFolder() {
    if (std::getenv("XDG_RUNTIME_DIR")) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vistrel-cli-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    folder_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  ~StandInRuntimeFolder() {
    if (folder_.empty()) return;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::rmdir(folder_.c_str());
  }
  StandInRuntimeFolder(const StandInRuntimeFolder&) = delete;
  StandInRuntimeFolder& operator=(const StandInRuntimeFolder&) = delete;

 private:
  std::string folder_;
};

}  // namespace

std::unique_ptr<QGuiApplication> StartQuietGuiApplication(int& argc, char** argv) {
  qInstallMessageHandler(QuietMessages);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no display is needed
  const StandInRuntimeFolder runtime;
  return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace vistrel::cli
