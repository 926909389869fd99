// Vistrel - picture viewer and organiser.
// The marked list: mark and unmark, clear, assign to the file list, and the list manager.
#include <exception>

#include "app/tfrm_list_man.h"
#include "app/tfrm_vistrel.h"

namespace vistrel {

void TfrmVistrel::wireMarks() {
  provide(QStringLiteral("&Mark/Unmark"), [this] { ToggleMark(); });
  provide(QStringLiteral("&Clear Marked List"), [this] { ClearMarkedList1Click(); });
  provide(QStringLiteral("&Assign Marked To Filelist"), [this] { AssignMarkedToFilelist1Click(); });
  provide(QStringLiteral("Mana&gement"), [this] { mnuManagementClick(); });
}

void TfrmVistrel::ToggleMark() {
  qsizetype found = -1;
  for (qsizetype i = 0; i < MarkedList.size(); ++i)
    if (MarkedList[i].compare(CurrentFile, Qt::CaseInsensitive) == 0) {
      found = i;
      break;
    }
  if (found < 0) {
    MarkedList << CurrentFile;
    SetTitle(FoundTitle() + QStringLiteral(" *"));
  } else {
    MarkedList.removeAt(found);
    SetTitle(FoundTitle());
  }
  services_.prompter->beep();
}

void TfrmVistrel::ClearMarkedList1Click() { MarkedList.clear(); }

void TfrmVistrel::AssignMarkedToFilelist1Click() {
  FileList = MarkedList;
  CurrentIndex = 0;
  if (FileList.isEmpty()) return;
  try {
    LoadFile(FileList.first());
  } catch (const std::exception&) {
    // Nothing to report; the title tells when the file could not be shown.
  }
}

void TfrmVistrel::mnuManagementClick() {
  TfrmListMan dialog(this);
  dialog.setLists(FileList, MarkedList);
  if (dialog.exec() != QDialog::Accepted) return;
  FileList = dialog.fileList();
  MarkedList = dialog.markedList();
  CurrentIndex = 0;
  if (FileList.isEmpty()) return;
  try {
    LoadFile(FileList.first());
  } catch (const std::exception&) {
  }
}

}  // namespace vistrel
