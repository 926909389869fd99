// Vistrel - picture viewer and organiser.
// Library mode: the entries of an image library or the pages of a comic archive shown one at a
// time in place of the file list.
#include <QFileInfo>
#include <QScrollBar>
#include <exception>

#include "app/extension_lists.h"
#include "app/navigation.h"
#include "app/tfrm_vistrel.h"
#include "archive/comic/comic_archive.h"
#include "archive/zlb/zlb_archive.h"
#include "formats/bitmap.h"
#include "picture/library_entry.h"
#include "picture/viewer_load.h"
#include "platform/native_names.h"
#include "util/error.h"

namespace vistrel {

namespace {

QString FileNamePart(const std::string& name) {
  QString n = QString::fromStdString(name);
  n.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return n.mid(n.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

void TfrmVistrel::wireLibraryCommands() {
  sysZLB_ = std::make_unique<TZLBArchive>();
  sysZLB_->CompressionLevel = TFileCompressionLevel::fcMaximum;
  sysZLB_->MaxStreamSize = kMaxPictureFileBytes;
  sysZLB_->OnProgress = [this](const std::string& message, int percent) { sysZLBProgress(message, percent); };
  connect(ui_.btnILib_Close, &QToolButton::clicked, this, [this] { LeaveLibrary(); });
  connect(ui_.lbiLib, &QListWidget::itemDoubleClicked, this, [this] { lbiLibDblClick(); });
}

void TfrmVistrel::sysZLBProgress(const std::string&, int percent) {
  ui_.pbar->setRange(0, 100);
  if (ui_.pbar->value() == percent) return;
  ui_.pbar->setValue(percent);
  // Container work runs on this thread: paint the bar now, not when the work is over.
  ui_.pbar->repaint();
}

bool TfrmVistrel::comicMode() const { return LibraryFile.endsWith(QStringLiteral(".cbz"), Qt::CaseInsensitive); }

bool TfrmVistrel::framesMode() const {
  return !LibraryFile.isEmpty() && RouteForFile(NativePath(LibraryFile)) == LoadRoute::Dicom;
}

void TfrmVistrel::setLibraryCloseVisible(bool visible) {
  ui_.btnILib_Close->property("toolbarAction").value<QObject*>()->setProperty("visible", visible);
}

void TfrmVistrel::EnterLibrary(const QString& name) {
  setLibraryCloseVisible(true);
  LibraryIndex = 0;
  LibraryFile = name;
  comicMode() ? ShowComicPage(0) : ShowLibraryEntry(0);
}

void TfrmVistrel::ShowContainerEntry(int n) {
  if (framesMode()) ShowDicomFrame(n);
  else if (comicMode()) ShowComicPage(n);
  else ShowLibraryEntry(n);
}

// The first frame is on show already (with the header listing): library mode starts on it.
void TfrmVistrel::EnterDicomFrames(const QString& name, int frames) {
  setLibraryCloseVisible(true);
  LibraryFile = name;
  LibraryCount = frames;
  LibraryIndex = 0;
  SetEntryTitle(0, QStringLiteral("frame 1"));
}

void TfrmVistrel::ShowDicomFrame(int n) {
  if (!BeginEntryDisplay()) return;
  if (n > LibraryCount - 1) {
    LeaveLibrary();
    return;
  }
  SetEntryTitle(n, QStringLiteral("frame %1").arg(n + 1));
  ViewerLoadOptions options;
  options.dicom_frame = n;
  LoadedImage frame = LoadImageForViewer(NativePath(LibraryFile), options);
  ui_.imgPreview->picture().setGraphic(std::move(frame.graphic));
  ui_.imgPreview->pictureChanged();
  ui_.imgPreview->followPicture();
  EndEntryDisplay();
}

// Steps 1-2 of showing an entry: the view is reset as a load resets it.
bool TfrmVistrel::BeginEntryDisplay() {
  if (LibraryFile.isEmpty()) {
    setLibraryCloseVisible(false);
    return false;
  }
  setLibraryCloseVisible(true);
  if (autoSize()) ui_.imgPreview->hide();
  {
    const QSignalBlocker block(ui_.tbZoom);
    ui_.tbZoom->setValue(0);
  }
  ui_.tbZoom->setToolTip(QStringLiteral("Viewing 1/1"));
  ui_.imgPreview->followPicture();
  ui_.sc->horizontalScrollBar()->setValue(0);
  ui_.sc->verticalScrollBar()->setValue(0);
  return true;
}

// Steps 5-8: title, picture, fit.
void TfrmVistrel::FinishEntryDisplay(int n, const std::string& entry_name, const std::function<std::vector<std::uint8_t>()>& bytes) {
  SetEntryTitle(n, FileNamePart(entry_name));
  if (HasLibraryEntryType(entry_name)) {
    ui_.imgPreview->picture().setGraphic(DecodeLibraryEntry(entry_name, bytes(), decode_options_));
    ui_.imgPreview->pictureChanged();
    ui_.imgPreview->followPicture();
  }
  EndEntryDisplay();
}

void TfrmVistrel::SetEntryTitle(int n, const QString& entry) {
  LibraryIndex = n;
  setWindowTitle(QStringLiteral("%1 : %2 : [%3/%4] (%5/%6)")
                     .arg(QFileInfo(LibraryFile).fileName(), entry)
                     .arg(n + 1)
                     .arg(LibraryCount)
                     .arg(CurrentIndex + 1)
                     .arg(FileList.size()));
}

void TfrmVistrel::EndEntryDisplay() {
  if (autoSize()) FitToWindow();
  ui_.imgPreview->show();
  RefreshCommands();
}

void TfrmVistrel::ShowLibraryEntry(int n) {
  if (!BeginEntryDisplay()) return;
  TZLBArchive& zlb = *sysZLB_;
  zlb.OpenArchive(NativePath(LibraryFile));
  LibraryCount = zlb.FileCount();
  if (n > LibraryCount - 1) {
    LeaveLibrary();
    return;
  }
  const std::string name = zlb.GetEntry(n).Name;
  FinishEntryDisplay(n, name, [&zlb, n] {
    std::vector<std::uint8_t> stream;
    zlb.ExtractToStream(stream, n);
    return stream;
  });
}

void TfrmVistrel::ShowComicPage(int n) {
  if (!BeginEntryDisplay()) return;
  const ComicArchive zip(NativePath(LibraryFile));
  LibraryCount = zip.MemberCount();
  if (n > LibraryCount - 1) {
    LeaveLibrary();
    return;
  }
  const std::string name = zip.IsFolder(n) ? std::string() : zip.MemberFileName(n);
  FinishEntryDisplay(n, name, [&zip, n] { return zip.MemberBytes(n, kMaxPictureFileBytes); });
}

void TfrmVistrel::LeaveLibrary() {
  setLibraryCloseVisible(false);
  LibraryIndex = 0;
  LibraryFile.clear();
  if (FileList.isEmpty()) return;
  // The next file may be an empty container, whose load leaves again. That inner leave only asks
  // the loop below to move on, so a list of empty containers, or one alone in its list, ends
  // after one round instead of recursing until the stack runs out.
  if (leaving_library_) {
    leave_again_ = true;
    return;
  }
  leaving_library_ = true;
  struct Reset {
    TfrmVistrel* w;
    ~Reset() { w->leaving_library_ = w->leave_again_ = false; }
  } reset{this};
  for (int tries = 0; tries < FileList.size(); ++tries) {
    leave_again_ = false;
    CurrentIndex = CurrentIndex + 1 > FileList.size() - 1 ? 0 : CurrentIndex + 1;
    try {
      LoadFile(FileList[CurrentIndex]);
    } catch (const std::exception&) {
      // Moving on after a library ignores load errors.
    }
    if (!leave_again_) break;
  }
}

void TfrmVistrel::LibraryStep(bool back, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  ui_.gbiLib->hide();
  try {
    if (button == Qt::LeftButton) {
      const int step = StepCountFor(modifiers);
      LibraryIndex += back ? -step : step;
      if (LibraryIndex < 0 || LibraryIndex > LibraryCount - 1) LeaveLibrary();
      else ShowContainerEntry(LibraryIndex);
    } else if (button == Qt::RightButton) {
      ui_.lbiLib->clear();
      if (framesMode()) {
        for (int i = 0; i < LibraryCount; ++i) ui_.lbiLib->addItem(QStringLiteral("frame %1").arg(i + 1));
      } else if (comicMode()) {
        const ComicArchive zip(NativePath(LibraryFile));
        for (int i = 0; i < zip.MemberCount(); ++i) ui_.lbiLib->addItem(QString::fromStdString(zip.MemberName(i)));
      } else {
        TZLBArchive contents;
        contents.OpenArchive(NativePath(LibraryFile));
        for (int i = 0; i < contents.FileCount(); ++i)
          ui_.lbiLib->addItem(QString::fromStdString(contents.GetEntry(i).Name));
      }
      ui_.lbiLib->setCurrentRow(-1);
      ui_.gbiLib->show();
    }
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
  }
}

void TfrmVistrel::lbiLibDblClick() {
  HideListPanels();
  const int row = ui_.lbiLib->currentRow();
  if (row < 0 || ui_.lbiLib->selectedItems().isEmpty()) return;
  LibraryIndex = row;
  try {
    ShowContainerEntry(LibraryIndex);
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
  }
}

bool TfrmVistrel::LibraryAddDropped(const QStringList& names) {
  if (framesMode()) return false;  // dropped files join the file list as they would anywhere
  if (comicMode()) {
    services_.prompter->showMessage(this, QStringLiteral("Comic book archives are read-only: nothing was added."));
    return true;
  }
  if (!services_.prompter->askYesNo(this, QStringLiteral("Add to Image Library?"))) return false;
  // Every qualifying file is tried; a failure is reported once, below, and does not stop the rest.
  QStringList failures;
  int changed = 0;
  TZLBArchive& zlb = *sysZLB_;
  const std::string library = NativePath(LibraryFile);
  zlb.CloseArchive();  // opened afresh below: the directory held since the last display may be stale
  for (const QString& path : names) {
    if (!ExtensionOccursIn(path, QString::fromLatin1(kLibraryPictureExtensions))) continue;
    try {
      if (!zlb.IsOpen()) zlb.OpenArchive(library);
      const int found = zlb.FindFile(NativePath(QFileInfo(path).fileName()));
      if (found == -1) zlb.AddFile(NativePath(path));
      else zlb.UpdateFile(NativePath(path), found);
      ++changed;
    } catch (const std::exception& e) {
      failures << QFileInfo(path).fileName() + QStringLiteral(": ") + QString::fromUtf8(e.what());
      // The next file starts from the library as it is now on disk.
      zlb.CloseArchive();
    }
  }
  // The view shows the library as it is now, whatever happened above.
  try {
    if (LibraryIndex < LibraryCount) ShowLibraryEntry(LibraryIndex);
    else {
      LibraryIndex = 0;
      ShowLibraryEntry(0);
    }
  } catch (const std::exception& e) {
    failures << QString::fromUtf8(e.what());
  }
  if (!failures.isEmpty()) services_.prompter->showError(this, QStringLiteral("Error"), failures.join(QLatin1Char('\n')));
  if (failures.isEmpty() || changed > 0) services_.prompter->showMessage(this, QStringLiteral("Files Added/Updated"));
  sysZLB_->CloseArchive();
  return true;
}

}  // namespace vistrel
