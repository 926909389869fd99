// Vistrel - picture viewer and organiser.
#pragma once

#include <QDialog>
#include <QStringList>

#include "tools/assoc/assoc_tools.h"

class QListWidget;
class QMenu;
class QPushButton;

namespace vistrel::assoc {

class AssocPrompts;

// The "Associations" dialog: a check list of the 23 file types, all unchecked when it opens;
// "&OK" registers the checked ones with the program, "&Cancel" writes nothing. A failed
// registration is reported and the dialog stays open.
class TfrmAssoc : public QDialog {
  Q_OBJECT

 public:
  TfrmAssoc(AssocContext context, AssocPrompts& prompts, QWidget* parent = nullptr);

  QListWidget* chkLB() const { return chkLB_; }
  QMenu* popSelect() const { return popSelect_; }
  // The extensions of the checked rows, in list order.
  QStringList checkedExtensions() const;

  // The handlers, named after their controls.
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SelectAll1Click();
  void SelectNone1Click();
  void InvertSelection1Click();
  void SelectUnused1Click();

 private:
  void buildControls();
  void buildPopupMenu();
  void setAllRows(const std::function<bool(int row, bool checked)>& checked);

  AssocContext context_;
  AssocPrompts& prompts_;
  QListWidget* chkLB_ = nullptr;
  QMenu* popSelect_ = nullptr;
  QPushButton* SpeedButton1_ = nullptr;
  QPushButton* SpeedButton2_ = nullptr;
};

}  // namespace vistrel::assoc
