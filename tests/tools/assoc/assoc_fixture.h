// Vistrel - picture viewer and organiser.
// A sandboxed desktop and settings store for the associations' tests.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include "platform/desktop_integration.h"
#include "platform/settings_store.h"
#include "support/xdg_sandbox.h"
#include "tools/assoc/assoc_tools.h"

namespace vistrel::assoc {

// Records the database tools' calls instead of running them.
class RecordingRunner : public ProcessRunner {
 public:
  // One entry per call: the program, a space and the arguments joined by spaces. Tests count the
  // entries or check that there are none.
  QStringList calls;
  bool available(const QString&) const override { return true; }
  Result run(const QString& program, const QStringList& arguments) override {
    calls << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    return {true, 0, {}};
  }
};

// A store whose writes stop reaching the disk after a number of successful ones.
class FailingStore : public SettingsStore {
 public:
  explicit FailingStore(int good_writes) : good_writes_(good_writes) {}
  std::optional<QString> value(const QString& key, const QString& section, const QString& name) const override {
    return inner.value(key, section, name);
  }
  void setValue(const QString& key, const QString& section, const QString& name, const QString& value) override {
    // The counter falls on every call, also on those that store nothing. FailingStore(3) passes on
    // three writes and reaches 0; the fourth is dropped and leaves -1.
    if (good_writes_-- > 0) inner.setValue(key, section, name, value);
  }
  // Still true at exactly 0. Since setValue() returns nothing, this is where a dropped write
  // shows, and it stays false afterwards.
  bool sync() override { return good_writes_ >= 0; }
  MemorySettingsStore inner;

 private:
  int good_writes_;
};

// A status of -1 means that there is no exit code: the tool did not start, ran past the time limit
// or crashed.
struct ToolOutput {
  int status = -1;
  QString out;
};

inline ToolOutput RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Keeps the tool's messages untranslated, so that tests can compare them as text.
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  process.setProcessEnvironment(env);
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) return {};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
}

inline bool HaveTool(const char* name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

inline QByteArray ReadFile(const QString& path) {
  QFile f(path);
  // The marker keeps a file that cannot be opened apart from an empty one.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  // QFile does not create folders, so the parents must exist before open().
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Every file below a folder with its content, to show that nothing changed.
inline QMap<QString, QByteArray> Snapshot(const QString& folder) {
  QMap<QString, QByteArray> files;
  // Hidden is needed to see names that begin with a dot, such as .PCX.ini. Empty folders leave no
  // trace in the result.
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files.insert(path, ReadFile(path));
  }
  return files;
}

class AssocTest : public ::testing::Test {
 protected:
  explicit AssocTest(const QStringList& system_data = {}) : sandbox(system_data) {}

  // A fatal failure here keeps the test body from running, so nothing is written when one of these
  // folders lies outside the sandbox.
  void SetUp() override {
    ASSERT_TRUE(sandbox.contains(desktop.folders().data_home));
    ASSERT_TRUE(sandbox.contains(desktop.folders().config_home));
    ASSERT_TRUE(sandbox.contains(IniSettingsStore::defaultRootFolder()));
  }
  // The context points at the store and at this fixture's desktop, so neither may go away while it
  // is in use.
  AssocContext Context(SettingsStore& s) { return {&s, &desktop, program}; }
  QString DataFile(const QString& relative) const { return sandbox.path(QStringLiteral("home/.local/share/") + relative); }
  QString MimeAppsList() const { return desktop.mimeAppsListPath(); }
  QString Setting(const char* key) const { return ReadClassName(store, QString::fromLatin1(key)); }

  // Must stay the first member: desktop and store work out their folders while they are
  // constructed, and runner has to exist before desktop takes it.
  test::XdgSandbox sandbox;
  std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
  DesktopIntegration desktop{XdgFolders::FromEnvironment(), runner};
  IniSettingsStore store{IniSettingsStore::defaultRootFolder()};
  // Any existing executable serves as the program; this test's own file is one.
  QString program = QCoreApplication::applicationFilePath();
};

}  // namespace vistrel::assoc
