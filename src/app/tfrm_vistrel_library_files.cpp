// Vistrel - picture viewer and organiser.
// Library mode's forms of Save, Delete, Copy and Copy All, and building a library from the list.
#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <exception>

#include "app/extension_lists.h"
#include "app/file_command_text.h"
#include "app/tfrm_vistrel.h"
#include "archive/comic/comic_archive.h"
#include "archive/zlb/zlb_archive.h"
#include "archive/zlb/zlb_messages.h"
#include "formats/bitmap.h"
#include "picture/library_entry.h"
#include "picture/save_image.h"
#include "platform/native_names.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

// The extension whose writer stores a picture in its own format; a picture some command turned
// into a bitmap is stored as a Windows bitmap.
std::string OwnFormatExtension(const Graphic& graphic, const std::string& entry_name) {
  switch (graphic.kind()) {
    case GraphicKind::Bitmap: return ".bmp";
    case GraphicKind::Jpeg: return ".jpg";
    case GraphicKind::Gif: return ".gif";
    case GraphicKind::Png: return ".png";
    case GraphicKind::WebP:
    case GraphicKind::Avif:
    case GraphicKind::Heif:
    case GraphicKind::Jxl: return ".png";  // read only; PNG keeps their transparency
    case GraphicKind::Raw: return ".png";   // read only; the developed picture kept without loss
    case GraphicKind::Dib: return ".dib";
    case GraphicKind::Wbmp: return ".wbmp";
    case GraphicKind::Icon: return ".ico";
    case GraphicKind::Targa: return ".tga";
    case GraphicKind::Metafile:
      return ToLowerAscii(FileExtension(entry_name)) == ".wmf" ? std::string(".wmf") : std::string(".emf");
    case GraphicKind::Dxf: break;
  }
  throw Error(ErrorCode::Unsupported, "This picture cannot be stored back into the library");
}

}  // namespace

void TfrmVistrel::wireLibraryFileCommands() {
  showLibraryEntry_ = [this](int n) { ShowContainerEntry(n); };
  librarySave_ = [this] { LibrarySave(); };
  libraryDelete_ = [this] { LibraryDelete(); };
  libraryCopy_ = [this] { LibraryCopy(false); };
  libraryCopyAll_ = [this] { LibraryCopy(true); };
  provide(QStringLiteral("Create Image Library"), [this] { CreateImageLibrary1Click(); });
}

bool TfrmVistrel::RefuseReadOnlyContainer() {
  if (framesMode()) {
    services_.prompter->showMessage(this, QStringLiteral("The frames of a DICOM file are read-only: nothing was changed."));
    return true;
  }
  if (!comicMode()) return false;
  services_.prompter->showMessage(this, QStringLiteral("Comic book archives are read-only: nothing was changed."));
  return true;
}

void TfrmVistrel::LibrarySave() {
  if (RefuseReadOnlyContainer()) return;
  const Graphic* g = ui_.imgPreview->picture().graphic();
  if (!g) return;
  try {
    TZLBArchive& zlb = *sysZLB_;
    zlb.OpenArchive(NativePath(LibraryFile));
    const std::string name = zlb.GetEntry(LibraryIndex).Name;
    const ImageWriter writer = FindWriter("entry" + OwnFormatExtension(*g, name));
    if (!writer) throw Error(ErrorCode::Unsupported, "This picture cannot be stored back into the library");
    zlb.UpdateFromStream(name, writer(*g, name));
    zlb.CloseArchive();
  } catch (const std::exception& e) {
    // The library stays as it was; say why rather than pretend it was saved.
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
  }
}

void TfrmVistrel::LibraryDelete() {
  if (RefuseReadOnlyContainer()) return;
  try {
    TZLBArchive& zlb = *sysZLB_;
    zlb.OpenArchive(NativePath(LibraryFile));
    const std::string name = zlb.GetEntry(LibraryIndex).Name;
    const QString question = QStringLiteral("Delete File [") + QFileInfo(QString::fromStdString(name)).fileName() +
                             QStringLiteral("] From Archive?");
    if (!services_.prompter->askYesNo(this, question)) {
      zlb.CloseArchive();
      return;
    }
    const int count_before = LibraryCount;
    std::vector<std::string> names{name};
    zlb.DeleteFiles(names);
    services_.prompter->showMessage(this, QStringLiteral("Files Deleted"));
    if (LibraryIndex < count_before) {
      ShowLibraryEntry(LibraryIndex);
    } else {
      LibraryIndex = 0;
      ShowLibraryEntry(0);
    }
    sysZLB_->CloseArchive();
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
  }
}

void TfrmVistrel::LibraryCopy(bool all) {
  const QString chosen = ChooseCopyFolder();
  if (chosen.isEmpty()) return;
  const QString folder = WithTrailingSlash(chosen);
  if (framesMode()) {  // the frames are one file: it is copied whole
    CopyIntoFolder(LibraryFile, folder);
    return;
  }
  try {
    if (comicMode()) {
      // Pages are written under their file names; folder members have none and are skipped.
      // As with library entries, a page replaces the name itself (a link planted there is not
      // followed) and never the archive being read.
      const ComicArchive zip(NativePath(LibraryFile));
      QDir().mkpath(folder);
      for (int i = all ? 0 : LibraryIndex; i < (all ? zip.MemberCount() : LibraryIndex + 1); ++i) {
        const std::string file = zip.MemberFileName(i);
        if (file.empty() || zip.IsFolder(i)) continue;
        const std::string target = NativePath(folder) + file;
        if (IsSameFile(target, zip.path())) throw Error(ErrorCode::Io, zlb_msg::WouldReplaceArchive(target));
        WriteFileReplacingName(target, zip.MemberBytes(i, kMaxPictureFileBytes));
      }
    } else {
      TZLBArchive& zlb = *sysZLB_;
      zlb.OpenArchive(NativePath(LibraryFile));
      zlb.OnReplaceFile = [](const std::string&, bool& replace) { replace = true; };
      if (all) zlb.ExtractAll(NativePath(folder));
      else zlb.ExtractFile(NativePath(folder), LibraryIndex);
      zlb.CloseArchive();
    }
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
    return;
  }
  services_.prompter->showMessage(
      this, (all ? QStringLiteral("Image Library Extracted To") : QStringLiteral("Current File Extracted To")) + kLineBreak + folder);
}

void TfrmVistrel::CreateImageLibrary1Click() {
  Prompter::SaveRequest request;
  request.title = QStringLiteral("Create Image Library");
  request.folder = save_lib_folder_;
  request.filter = QStringLiteral("Image Library|*.iLib");
  request.type_extensions = {QStringLiteral(".iLib")};
  request.confirm_overwrite = true;
  const auto choice = services_.prompter->chooseSaveFile(this, request);
  if (!choice || choice->file.isEmpty()) return;
  QString target = choice->file;
  if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".iLib");
  save_lib_folder_ = QFileInfo(target).absolutePath();

  // Qualifying files sorted by full path in the user's collation, duplicates dropped.
  QStringList files;
  for (const QString& file : std::as_const(FileList))
    if (ExtensionOccursIn(file, QString::fromLatin1(kLibraryPictureExtensions)) &&
        !files.contains(file, Qt::CaseInsensitive))
      files << file;
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(files.begin(), files.end(), [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });

  bool created = false;
  try {
    // An existing library keeps its place until the new one is complete, then is replaced whole.
    TZLBArchive zlb;
    zlb.CompressionLevel = TFileCompressionLevel::fcMaximum;
    zlb.OnProgress = [this](const std::string& message, int percent) { sysZLBProgress(message, percent); };
    zlb.CreateArchive(NativePath(target), true);
    std::vector<std::string> list;
    for (const QString& f : std::as_const(files)) list.push_back(NativePath(f));
    zlb.AddFiles(list);
    zlb.CloseArchive();
    created = true;
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
  }
  if (created) services_.prompter->showMessage(this, QStringLiteral("iLib Created"));
}

}  // namespace vistrel
