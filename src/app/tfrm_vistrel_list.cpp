// Vistrel - picture viewer and organiser.
// The file list: folder scans, the open dialog, stepping, the pick list, drops, the browse page.
#include <QFileInfo>
#include <exception>

#include "app/browse_page.h"
#include "app/extension_lists.h"
#include "app/navigation.h"
#include "app/tfrm_vistrel.h"
#include "platform/folder_scanner.h"
#include "platform/native_names.h"
#include "picture/viewer_load.h"
#include "platform/program_folders.h"

namespace vistrel {

namespace {

// Keeps FileList and CurrentIndex, and hands the file at that position to LoadFile. Opening a file
// rescans its folder and then finds the chosen file in the result without regard to case, while
// stepping, the pick list and drops work on the list already held. When LibraryFile is set, left
// and right presses on Back and Next go to LibraryStep, and drops are offered to the library
// first. The browse page is written from the same list.
int IndexIgnoringCase(const QStringList& list, const QString& name) {
  for (int i = 0; i < list.size(); ++i)
    if (list[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace

// Stops a running show before the list is replaced. CurrentIndex ends at 0 even when nothing was
// found, so callers must test FileList before indexing and set the position they want afterwards.
void TfrmVistrel::ScanFolder(const QString& folder) {
  ui_.tmrSlideShow->stop();
  setCommandEnabled(ui_.btnStop, false);
  FileList.clear();
  for (const QString& file : ScanFolderFiles(folder))
    if (ExtensionIsListed(file, kKnownExtensions)) FileList << file;
  CurrentIndex = 0;
  // Stepping needs somewhere to go: with one file or none, Back, Next and Play are switched off.
  const bool several = FileList.size() >= 2;
  setCommandEnabled(ui_.btnBack, several);
  setCommandEnabled(ui_.btnNext, several);
  setCommandEnabled(ui_.btnPlay, several);
}

void TfrmVistrel::Open1Click() {
  const QString chosen =
      services_.prompter->chooseOpenFile(this, QStringLiteral("Open Image"), open_folder_, OpenDialogFilter());
  if (chosen.isEmpty()) return;
  const QFileInfo info(chosen);
  if (!IsFile(chosen)) return;  // the dialog only offers existing files
  open_folder_ = info.absolutePath();
  ScanFolder(info.absolutePath());
  // The index is -1 when the chosen file was not kept by the scan, for example because its
  // extension is not listed. The file is then loaded by its own path and CurrentIndex stays at -1.
  CurrentIndex = IndexIgnoringCase(FileList, info.absoluteFilePath());
  LoadFile(CurrentIndex < 0 ? info.absoluteFilePath() : FileList[CurrentIndex]);
}

void TfrmVistrel::StepBack(int n) {
  if (FileList.isEmpty()) return;  // nothing to show, nothing to report
  stepping_back_ = true;
  CurrentIndex = StepBackIndex(CurrentIndex, n, static_cast<int>(FileList.size()));
  LoadFile(FileList[CurrentIndex]);
}

void TfrmVistrel::StepForward(int n) {
  if (FileList.isEmpty()) return;
  stepping_back_ = false;
  CurrentIndex = StepForwardIndex(CurrentIndex, n, static_cast<int>(FileList.size()));
  LoadFile(FileList[CurrentIndex]);
}

void TfrmVistrel::btnBackMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  // A middle press skips the library, and as the branches below test for left and right only, it
  // does nothing here.
  if (!LibraryFile.isEmpty() && button != Qt::MiddleButton) LibraryStep(true, button, modifiers);
  else if (button == Qt::LeftButton) StepBack(StepCountFor(modifiers));
  else if (button == Qt::RightButton) ShowListPanel();
}

void TfrmVistrel::btnNextMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  if (!LibraryFile.isEmpty() && button != Qt::MiddleButton) LibraryStep(false, button, modifiers);
  else if (button == Qt::LeftButton) StepForward(StepCountFor(modifiers));
  else if (button == Qt::RightButton) ShowListPanel();
}

void TfrmVistrel::ShowListPanel() {
  ui_.lbList->clear();
  ui_.lbList->addItems(FileList);
  // CurrentIndex can be -1 after Open1Click, in which case no row is selected.
  if (CurrentIndex >= 0 && CurrentIndex < ui_.lbList->count()) ui_.lbList->setCurrentRow(CurrentIndex);
  ui_.gbList->show();
  ui_.gbList->setFocus();
  ui_.lbList->setFocus();
}

void TfrmVistrel::HideListPanels() {
  ui_.gbList->hide();
  ui_.gbiLib->hide();
}

void TfrmVistrel::lbListDblClick() {
  HideListPanels();
  const int row = ui_.lbList->currentRow();
  // The rows are a copy made when the panel was shown, so the row is checked against the present
  // FileList before it is used as an index.
  if (row < 0 || ui_.lbList->selectedItems().isEmpty() || row >= FileList.size()) return;
  CurrentIndex = row;
  LoadFile(FileList[CurrentIndex]);
  ui_.sc->setFocus();
}

void TfrmVistrel::AddDroppedFiles(const QStringList& names) {
  // A false result from LibraryAddDropped lets the names go on to the ordinary file list.
  if (!LibraryFile.isEmpty() && LibraryAddDropped(names)) return;
  if (services_.prompter->askOkCancel(this, QStringLiteral("Clear Current File List?"))) FileList.clear();
  // A DICOM file is taken by its mark too: exports from picture archives often have no extension.
  for (const QString& name : names)
    if (ExtensionOccursIn(name, kKnownExtensions) || RouteForFile(NativePath(name)) == LoadRoute::Dicom) FileList << name;
  CurrentIndex = 0;
  if (!FileList.isEmpty()) LoadFile(FileList.first());
}

QString TfrmVistrel::browsePagePath() const {
  return services_.data_folder + QLatin1Char('/') + ProgramBaseName() + QStringLiteral(".html");
}

void TfrmVistrel::WriteBrowsePage() {
  const QString path = browsePagePath();
  try {
    WriteBrowsePageFile(path, FileList);
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
    return;
  }
  // Reached only when the page was written; without an opener the page simply stays on disk.
  if (services_.open_document) services_.open_document(path);
}

}  // namespace vistrel
