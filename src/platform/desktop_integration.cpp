// Vistrel - picture viewer and organiser.
#include "platform/desktop_integration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/desktop_messages.h"
#include "platform/mime_apps_list.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

// A mimeapps.list or MIME glob list is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxListBytes = qint64{16} << 20;

// Has three outcomes: `exists` false means there is no file, `exists` with an empty `error` means
// the bytes are complete, and a set `error` means the bytes must not be used, even if some are
// present.
struct SmallFile {
  bool exists = false;
  QByteArray bytes;
  QString error;  // why an existing file could not be read
};

SmallFile ReadSmallFile(const QString& path) {
  SmallFile result;
  const QFileInfo info(path);
  if (!info.exists()) return result;
  result.exists = true;
  if (info.isDir()) {
    result.error = QStringLiteral("it is a folder");
    return result;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    result.error = file.errorString();
    return result;
  }
  // Asking for one byte more than the limit shows that a file is too large without reading all of
  // it. A file of exactly 16777216 bytes passes, while a longer one yields 16777217 and is refused
  // below.
  result.bytes = file.read(kMaxListBytes + 1);
  // A read that breaks off can leave a short but plausible start of the file, so the error state
  // is checked before the size.
  if (file.error() != QFileDevice::NoError) {
    result.error = file.errorString();
  } else if (result.bytes.size() > kMaxListBytes) {
    result.error = QStringLiteral("it is larger than 16 MiB");
  }
  return result;
}

[[noreturn]] void Fail(const QString& message) { throw Error(ErrorCode::Io, message.toStdString()); }

std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Makes a folder with its parents; a missing base folder is made private to the user.
void MakeFolder(const QString& base, const QString& folder) {
  // The base is made in a step of its own because making the full path would create it with
  // default permissions. An existing base keeps the permissions it has.
  if (!QFileInfo::exists(base)) {
    if (!QDir().mkpath(base)) Fail(QString::fromUtf8(msg::kFolderNotMade).arg(base));
    QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  if (!QDir().mkpath(folder)) Fail(QString::fromUtf8(msg::kFolderNotMade).arg(folder));
}

// The real file behind a path: mimeapps.list may be a link into a folder of the user's own
// settings, and the link must survive the rewrite.
QString RealPath(const QString& path) {
  const QFileInfo info(path);
  // canonicalFilePath gives an empty string for a file that does not exist, so a list yet to be
  // created keeps the path it was given.
  if (info.exists()) return info.canonicalFilePath();
  return path;
}

}  // namespace

QString DesktopIntegration::applicationsFolder() const {
  // An empty result stands for an unknown data folder. Callers test for it, since appending to an
  // empty base would name "/applications" at the root.
  return folders_.data_home.isEmpty() ? QString() : folders_.data_home + QStringLiteral("/applications");
}

QString DesktopIntegration::mimeFolder() const {
  return folders_.data_home.isEmpty() ? QString() : folders_.data_home + QStringLiteral("/mime");
}

QString DesktopIntegration::mimeAppsListPath() const {
  return folders_.config_home.isEmpty() ? QString() : folders_.config_home + QStringLiteral("/mimeapps.list");
}

void DesktopIntegration::writeDataFile(const QString& relative, const QByteArray& content) const {
  if (folders_.data_home.isEmpty()) Fail(QString::fromUtf8(msg::kNoUserFolders));
  const QStringList parts = relative.split(QLatin1Char('/'));
  // The empty-part test catches an empty name, a doubled slash and a trailing slash; the ".." test
  // stops "icons/../../x" from climbing out of the data folder.
  if (QDir::isAbsolutePath(relative) || parts.contains(QStringLiteral("..")) || parts.contains(QString()))
    throw Error(ErrorCode::InvalidArgument, "not a file below the data folder: " + relative.toStdString());
  const QString path = folders_.data_home + QLatin1Char('/') + relative;
  MakeFolder(folders_.data_home, QFileInfo(path).absolutePath());
  WriteFileAtomically(NativePath(path), std::vector<std::uint8_t>(content.begin(), content.end()));
}

void DesktopIntegration::setDefaultApplication(const QStringList& mime_types, const QString& desktop_id) const {
  if (mime_types.isEmpty()) return;
  if (folders_.config_home.isEmpty()) Fail(QString::fromUtf8(msg::kNoUserFolders));
  // `shown` is the path the user knows and is used in messages, while `path` is the file behind
  // any link and is the one read and written.
  const QString shown = mimeAppsListPath();
  const QString path = RealPath(shown);
  const SmallFile before = ReadSmallFile(path);
  if (!before.error.isEmpty()) Fail(QString::fromUtf8(msg::kMimeAppsUnreadable).arg(shown, before.error));
  // A missing list has no bytes and is parsed as empty text, so the first default ever set takes
  // the same way through as a later one.
  MimeAppsList list = MimeAppsList::Parse(std::string_view(before.bytes.constData(), before.bytes.size()));
  if (list.damagedLine() != 0) Fail(QString::fromUtf8(msg::kMimeAppsDamaged).arg(shown).arg(list.damagedLine()));
  for (const QString& type : mime_types) list.makeDefault(type.toStdString(), desktop_id.toStdString());
  const std::string text = list.text();
  // When the types already have this default the text comes out the same, and the file is left
  // alone.
  if (before.exists && text == before.bytes.toStdString()) return;

  MakeFolder(folders_.config_home, QFileInfo(path).absolutePath());
  WriteFileAtomically(NativePath(path), [&](std::FILE* out) {
    // Another program may have rewritten the list since it was read; its change must not be lost.
    const SmallFile now = ReadSmallFile(path);
    // Throwing from inside the callback abandons the write before the list is replaced. Existence
    // is compared as well as content, because a missing file and a newly made empty one both have
    // no bytes.
    if (now.exists != before.exists || now.bytes != before.bytes) Fail(QString::fromUtf8(msg::kMimeAppsChanged).arg(shown));
    WriteAll(out, text.data(), text.size());
  });
}

QStringList DesktopIntegration::mimeAppsLookupChain() const {
  QStringList chain;
  auto add_folder = [&](const QString& folder) {
    if (folder.isEmpty()) return;
    // With the desktop "kde" and the folder "/etc/xdg" this adds "/etc/xdg/kde-mimeapps.list",
    // then "/etc/xdg/mimeapps.list". An unknown folder adds nothing.
    for (const QString& desktop : folders_.desktops) chain << folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
    chain << folder + QStringLiteral("/mimeapps.list");
  };
  add_folder(folders_.config_home);
  for (const QString& folder : folders_.config_dirs) add_folder(folder);
  add_folder(applicationsFolder());
  for (const QString& folder : folders_.data_dirs) add_folder(folder + QStringLiteral("/applications"));
  // The first of several equal paths is the one kept, so removing the rest does not change the
  // order of precedence.
  chain.removeDuplicates();
  return chain;
}

bool DesktopIntegration::hasDefaultApplication(const QString& mime_type) const {
  const std::string type = mime_type.toStdString();
  for (const QString& path : mimeAppsLookupChain()) {
    const SmallFile file = ReadSmallFile(path);
    // A list that cannot be read is passed over here, whereas setDefaultApplication refuses it:
    // this method only asks a question and writes nothing back.
    if (!file.exists || !file.error.isEmpty()) continue;
    // Reading tolerates damaged lines: the sound ones still say what the desktop will do.
    const MimeAppsList list = MimeAppsList::Parse(std::string_view(file.bytes.constData(), file.bytes.size()));
    if (!list.applications(MimeAppsList::kDefaultApplications, type).empty()) return true;
  }
  return false;
}

bool DesktopIntegration::systemKnowsGlob(const QString& pattern) const {
  for (const QString& folder : folders_.data_dirs) {
    // cleanPath removes differences such as a trailing slash, so that the user's own folder is
    // recognised when it also appears among the system ones.
    if (QDir::cleanPath(folder) == folders_.data_home) continue;
    // globs2 lines are "weight:type:glob[:flags]", the older globs lines "type:glob".
    SmallFile file = ReadSmallFile(folder + QStringLiteral("/mime/globs2"));
    // The index counts from zero: "50:image/png:*.png" has its glob in field 2, and
    // "image/png:*.png" in field 1.
    int glob_field = 2;
    // The older file is tried only when globs2 is absent. A globs2 that exists but cannot be read
    // makes the loop skip this folder.
    if (!file.exists) {
      file = ReadSmallFile(folder + QStringLiteral("/mime/globs"));
      glob_field = 1;
    }
    if (!file.exists || !file.error.isEmpty()) continue;
    for (const QByteArray& line : file.bytes.split('\n')) {
      if (line.isEmpty() || line.startsWith('#')) continue;
      const QList<QByteArray> fields = line.split(':');
      // The size test comes first, so a line with too few fields is skipped instead of being
      // indexed past its end.
      if (fields.size() > glob_field && QString::fromUtf8(fields[glob_field]).compare(pattern, Qt::CaseInsensitive) == 0)
        return true;
    }
  }
  return false;
}

// Call this after the files have been written with writeDataFile, as the tools build their caches
// from what is in the folders at that moment.
void DesktopIntegration::refreshDatabases() const {
  const QString applications = applicationsFolder();
  if (!applications.isEmpty() && QFileInfo(applications).isDir() &&
      runner_->available(QStringLiteral("update-desktop-database")))
    runner_->run(QStringLiteral("update-desktop-database"), {QStringLiteral("-q"), applications});
  const QString mime = mimeFolder();
  // The test looks at "packages" because the tool reads its source files there, although its
  // argument is the MIME folder above it.
  if (!mime.isEmpty() && QFileInfo(mime + QStringLiteral("/packages")).isDir() &&
      runner_->available(QStringLiteral("update-mime-database")))
    runner_->run(QStringLiteral("update-mime-database"), {mime});
}

}  // namespace vistrel
