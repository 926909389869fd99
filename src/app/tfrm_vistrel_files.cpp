// Vistrel - picture viewer and organiser.
// Commands on the current file and the file list as files on disk: save, save as, delete,
// copy, copy all, properties, wallpaper and wallpaper sets.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/extension_lists.h"
#include "app/file_command_text.h"
#include "app/tfrm_vistrel.h"
#include "app/wallpaper_set.h"
#include "formats/bmp.h"
#include "formats/file_types.h"
#include "formats/messages.h"
#include "picture/save_image.h"
#include "platform/native_names.h"
#include "platform/wallpaper_settings.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

// Carries out the commands that treat the current picture, or the whole file list, as files on
// disk. wireFileCommands ties buttons and menu captions to the handlers, which talk to the user
// through services_.prompter. Save, Delete, Copy and Copy All first look at LibraryFile: when a
// container is open they hand over to the library callbacks. Handlers that need every pixel call
// EnsureWholePicture before writing. The wallpaper commands write a bitmap, then store the
// settings, then ask the desktop to apply them.
const QString kSaveFilter = QStringLiteral(
    "Windows Bitmaps|*.bmp|JPEG Image|*.jpg;*.jpeg|WBMP Files|*.wbmp|Compuserve Graphic Interchange Format|*.gif");
// Runs parallel to the types in kSaveFilter: index 1 is JPEG in both, so a type added to one must
// go at the same place in the other.
const QStringList kSaveTypeExtensions = {QStringLiteral(".bmp"), QStringLiteral(".jpg"), QStringLiteral(".wbmp"),
                                         QStringLiteral(".gif")};

// Gives the first match, or -1 when the name is not in the list; DeleteCurrentFile relies on the
// -1.
int IndexIgnoringCase(const QStringList& list, const QString& name) {
  for (int i = 0; i < list.size(); ++i)
    if (list[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Copies a file over any file of the target's name. The copy is written beside the target and
// renamed over it only when complete, so a failed copy (or a copy of a file onto itself) never
// leaves the target damaged. Both names may carry bytes that are not UTF-8.
bool CopyFileReplacing(const QString& source, const QString& target) {
  // unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // The source is opened before the target is touched, so an unreadable source returns false with
  // the target as it was.
  const std::unique_ptr<std::FILE, Closer> in(std::fopen(NativePath(source).c_str(), "rb"));
  if (!in) return false;
  try {
    WriteFileAtomically(NativePath(target), [&in](std::FILE* out) {
      // Copies in pieces of 1 MiB (1 << 20 bytes), so memory use does not grow with the file: 2.5
      // MiB goes out as two full chunks and a half one.
      std::vector<char> chunk(1 << 20);
      std::size_t n = 0;
      while ((n = std::fread(chunk.data(), 1, chunk.size(), in.get())) > 0) WriteAll(out, chunk.data(), n);
      // fread returns 0 both at the end of the file and on an error. Without this check a source
      // that fails halfway would count as a complete, shorter copy.
      if (std::ferror(in.get())) throw std::runtime_error("read error");
    });
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Stretched wins over tiled, so (true, true) gives Stretched; (false, false) means Centered.
WallpaperStyle StyleFor(bool tiled, bool stretched) {
  if (stretched) return WallpaperStyle::Stretched;
  return tiled ? WallpaperStyle::Tiled : WallpaperStyle::Centered;
}

}  // namespace

void TfrmVistrel::wireFileCommands() {
  // provide() makes the controls available to RefreshCommands; the clicks are connected separately
  // below. btnWallpaper gets no click handler here.
  for (QWidget* w : {static_cast<QWidget*>(ui_.btnSave), static_cast<QWidget*>(ui_.btnSaveAs),
                     static_cast<QWidget*>(ui_.btnWallpaper), static_cast<QWidget*>(ui_.btnDeleteFile),
                     static_cast<QWidget*>(ui_.btnCopyFile), static_cast<QWidget*>(ui_.btnCopyAll)})
    provide(w);
  connect(ui_.btnSave, &QToolButton::clicked, this, &TfrmVistrel::btnSaveClick);
  connect(ui_.btnSaveAs, &QToolButton::clicked, this, &TfrmVistrel::btnSaveAsClick);
  connect(ui_.btnDeleteFile, &QToolButton::clicked, this, &TfrmVistrel::DeleteCurrentFile);
  connect(ui_.btnCopyFile, &QToolButton::clicked, this, &TfrmVistrel::CopyCurrentFile);
  connect(ui_.btnCopyAll, &QToolButton::clicked, this, &TfrmVistrel::CopyAllFiles);
  // The captions are lookup keys and must match the stored menu captions exactly, ampersands
  // included.
  provide(QStringLiteral("&Save"), [this] { btnSaveClick(); });
  provide(QStringLiteral("Save &As"), [this] { btnSaveAsClick(); });
  provide(QStringLiteral("&Properties"), [this] { ShowFileProperties(CurrentFile); });
  provide(QStringLiteral("Copy Current &File"), [this] { CopyCurrentFile(); });
  provide(QStringLiteral("&Delete Current File"), [this] { DeleteCurrentFile(); });
  provide(QStringLiteral("Copy A&ll"), [this] { CopyAllFiles(); });
  provide(QStringLiteral("&Tiled"), [this] { SetWallpaper(true, false); });
  provide(QStringLiteral("&Centered"), [this] { SetWallpaper(false, false); });
  provide(QStringLiteral("&Stretched"), [this] { SetWallpaper(false, true); });
  // The tag is 0 to write the set file only, 1 to record it as the current set as well.
  provide(QStringLiteral("&Save As Wallpaper Set"), [this] { SaveWallpaperSet(0); });
  provide(QStringLiteral("Sa&ve As Wallpaper Set and Make Current"), [this] { SaveWallpaperSet(1); });
}

void TfrmVistrel::btnSaveClick() {
  // With a container open the save belongs to library mode; if no callback is set, the command
  // does nothing.
  if (!LibraryFile.isEmpty()) {
    if (librarySave_) librarySave_();
    return;
  }
  if (CurrentFile.isEmpty()) return;
  const Graphic* g = ui_.imgPreview->picture().graphic();
  if (!g) return;
  // Only a save that needs the pixels has to pay for decoding a picture that is shown in parts.
  if (!SavesWithoutPixels(NativePath(CurrentFile), *g)) {
    if (!EnsureWholePicture()) return;
    // Decoding the whole picture may replace the graphic, so the earlier pointer must not be used
    // after it.
    g = ui_.imgPreview->picture().graphic();
  }
  try {
    // Written beside the file and renamed over it, so a failing writer keeps the old picture.
    if (SaveImageByExtension(NativePath(CurrentFile), *g) == SaveOutcome::ExtensionNotSaved)
      services_.prompter->showMessage(this, QString::fromLatin1(msg::kExtensionCannotBeSaved));
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
  }
}

void TfrmVistrel::btnSaveAsClick() {
  const Graphic* g = ui_.imgPreview->picture().graphic();
  if (!g) return;
  Prompter::SaveRequest request;
  request.title = QStringLiteral("Save As");
  request.folder = save_folder_;
  const QFileInfo current(CurrentFile);
  // Proposes the current name without its last extension, so "a.b.png" is offered as "a.b" and the
  // chosen type can supply the ending.
  request.proposed_name =
      CurrentFile.isEmpty() ? QString() : current.dir().filePath(current.completeBaseName());
  request.filter = kSaveFilter;
  request.type_index = save_type_index_;
  request.type_extensions = kSaveTypeExtensions;
  const auto choice = services_.prompter->chooseSaveFile(this, request);
  if (!choice || choice->file.isEmpty()) return;
  // The dialog keeps the type last chosen for its next use.
  save_type_index_ = choice->type_index >= 0 && choice->type_index < kSaveTypeExtensions.size() ? choice->type_index : 0;
  QString name = choice->file;
  // A name typed without an extension takes that of the chosen type: "cat" with index 1 becomes
  // "cat.jpg". The index was limited to the list just above, falling back to 0, so this lookup
  // stays in range.
  if (QFileInfo(name).suffix().isEmpty()) name += kSaveTypeExtensions[save_type_index_];
  // Remembered before the save is tried, so the next dialog starts here even if writing fails.
  save_folder_ = QFileInfo(name).absolutePath();
  // The test uses the new name, not CurrentFile, because the target may be of another type.
  if (!SavesWithoutPixels(NativePath(name), *g)) {
    if (!EnsureWholePicture()) return;
    g = ui_.imgPreview->picture().graphic();
  }
  try {
    if (SaveImageByExtension(NativePath(name), *g) == SaveOutcome::ExtensionNotSaved)
      services_.prompter->showMessage(this, QString::fromLatin1(msg::kExtensionCannotBeSaved));
  } catch (const std::exception&) {
    services_.prompter->showMessage(this, QString::fromLatin1(msg::kUnableToSave));
  }
}

void TfrmVistrel::DeleteCurrentFile() {
  if (!LibraryFile.isEmpty()) {
    if (libraryDelete_) libraryDelete_();
    return;
  }
  const QString question = QStringLiteral("Delete File ") + QFileInfo(CurrentFile).fileName() + QLatin1Char('?');
  if (!services_.prompter->askYesNo(this, question)) return;
  // The position is looked up before the removal, since it also decides which file is shown next.
  const int i = IndexIgnoringCase(FileList, CurrentFile);
  if (RemoveFile(CurrentFile)) {
    if (i >= 0) FileList.removeAt(i);
  } else {
    services_.prompter->showMessage(this, CurrentFile + kLineBreak + QStringLiteral("Unable to Delete"));
  }
  // After a removal the same index points to the following file. Deleting index 1 of 3 shows the
  // former third file; deleting index 2 leaves 2 entries, so it wraps to 0. After a failed delete
  // the index is unchanged and the same file is loaded again.
  CurrentIndex = i <= FileList.size() - 1 ? i : 0;
  // A file that was not in the list has index -1, which passes the test above and becomes 0 here.
  if (CurrentIndex < 0) CurrentIndex = 0;
  if (FileList.isEmpty()) return;
  try {
    LoadFile(FileList[CurrentIndex]);
  } catch (const std::exception&) {
  }
}

// The folder dialog starts where it was last closed with a choice; empty when cancelled.
QString TfrmVistrel::ChooseCopyFolder() {
  const QString folder = services_.prompter->chooseFolder(this, folder_dialog_folder_);
  // A cancelled dialog returns an empty name and must not wipe the remembered folder.
  if (!folder.isEmpty()) folder_dialog_folder_ = folder;
  return folder;
}

// Reports a failure itself and returns normally, so CopyAllFiles goes on with the remaining files.
void TfrmVistrel::CopyIntoFolder(const QString& file, const QString& folder) {
  const QString name = QFileInfo(file).fileName();
  if (!CopyFileReplacing(file, WithTrailingSlash(folder) + name))
    services_.prompter->showMessage(this, QStringLiteral("Unable to copy file") + kLineBreak + name);
}

void TfrmVistrel::CopyCurrentFile() {
  if (!LibraryFile.isEmpty()) {
    if (libraryCopy_) libraryCopy_();
    return;
  }
  const QString folder = ChooseCopyFolder();
  if (!folder.isEmpty()) CopyIntoFolder(CurrentFile, folder);
}

void TfrmVistrel::CopyAllFiles() {
  if (!LibraryFile.isEmpty()) {
    if (libraryCopyAll_) libraryCopyAll_();
    return;
  }
  const QString folder = ChooseCopyFolder();
  if (folder.isEmpty()) return;
  // The folder is asked for once for the whole list. as_const keeps the loop from detaching the
  // shared list and copying it.
  for (const QString& file : std::as_const(FileList)) CopyIntoFolder(file, folder);
}

void TfrmVistrel::ShowFileProperties(const QString& name) {
  if (name.isEmpty()) return;
  // The service may be unset, or return false when it could not show the properties; both lead to
  // the summary below.
  if (file_services_.show_properties && file_services_.show_properties(name)) return;
  // No file manager answered: our own summary of the file.
  const QFileInfo info(name);  // names only: the file itself is looked at through its bytes
  const NativeFileInfo native = StatName(name);
  const QLocale locale;
  QStringList lines;
  lines << QStringLiteral("Name: ") + info.fileName();
  lines << QStringLiteral("Folder: ") + QDir::toNativeSeparators(info.absolutePath());
  if (native.exists) {
    lines << QStringLiteral("Size: %1 bytes").arg(locale.toString(static_cast<qlonglong>(native.size)));
    const QDateTime created = info.birthTime();  // known for UTF-8 names only
    if (created.isValid()) lines << QStringLiteral("Created: ") + locale.toString(created, QLocale::LongFormat);
    lines << QStringLiteral("Modified: ") +
                 locale.toString(QDateTime::fromSecsSinceEpoch(native.modified_seconds), QLocale::LongFormat);
  } else {
    lines << QStringLiteral("The file does not exist.");
  }
  const Picture& picture = ui_.imgPreview->picture();
  // The dimensions come from the picture on screen, so they are given only when the file asked
  // about is the current one.
  if (name == CurrentFile && picture.hasGraphic())
    lines << QStringLiteral("Picture: %1 x %2 pixels").arg(picture.width()).arg(picture.height());
  // The type is judged from the extension alone, so it is listed even for a file that does not
  // exist.
  lines << QStringLiteral("Type: ") + QString::fromStdString(DescribeFileType(UpperExtension(name).toStdString()));
  services_.prompter->showInformation(this, lines.join(QLatin1Char('\n')));
}

// Returns the folder for the wallpaper bitmap: the one set in file_services_, else "vistrel" under
// the user's generic data location. It is created if needed, and the result ends in a slash so
// callers can append a file name.
QString TfrmVistrel::WindowsFolder() const {
  QString folder = file_services_.wallpaper_folder;
  if (folder.isEmpty())
    folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vistrel");
  QDir().mkpath(folder);
  return WithTrailingSlash(folder);
}

void TfrmVistrel::SetWallpaper(bool tiled, bool stretched) {
  // A cancelled or refused decode stops here, before the bitmap or the settings are touched.
  if (!EnsureWholePicture()) return;
  const QString file = WindowsFolder() + QStringLiteral("VistrelWallpaper.bmp");
  try {
    const Graphic* g = ui_.imgPreview->picture().graphic();
    if (!g) throw std::runtime_error("no picture");
    WriteFileAtomically(NativePath(file), WriteBmp(GraphicAsBitmap(*g)));
  } catch (const std::exception&) {
    // The settings are written all the same.
  }
  WriteWallpaperSettings(file, tiled, stretched);
}

void TfrmVistrel::WriteWallpaperSettings(const QString& file, bool tiled, bool stretched) {
  // The values are stored before the desktop is asked, so they remain even when apply() fails and
  // the message appears.
  WriteWallpaperValues(*services_.settings, file, tiled, stretched);
  WallpaperService service(file_services_.runner, file_services_.session);
  if (!service.apply(file, StyleFor(tiled, stretched)))
    services_.prompter->showMessage(this, QStringLiteral("The desktop wallpaper could not be changed on this desktop."));
}

void TfrmVistrel::SaveWallpaperSet(int tag) {
  const QStringList entries = WallpaperSetEntries(FileList);
  Prompter::SaveRequest request;
  request.title = QStringLiteral("Save FileList As Wallpaper Set");
  request.filter = QStringLiteral("Scenovar Set|*.snv");
  request.type_extensions = {QStringLiteral(".snv")};
  const auto choice = services_.prompter->chooseSaveFile(this, request);
  if (!choice || choice->file.isEmpty()) return;
  QString name = choice->file;
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".snv");
  try {
    WriteWallpaperSetFile(name, entries);
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
    // Leaving here keeps the settings from naming a set that could not be written.
    return;
  }
  // The absolute path is stored so that the entry does not depend on the working directory of a
  // later run.
  if (tag == 1) WriteCurrentWallpaperSet(*services_.settings, QFileInfo(name).absoluteFilePath());
}

}  // namespace vistrel
