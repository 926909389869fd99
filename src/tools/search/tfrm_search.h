// Vistrel - picture viewer and organiser.
#pragma once

#include <QDialog>
#include <QStringList>
#include <vector>

#include "tools/search/criterion.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableWidget;
class QToolButton;

namespace vistrel {
class SettingsStore;
}

namespace vistrel::search {

class SearchPrompts;

// The name (without folder) of the criteria file loaded last; empty at program start, kept
// while the program runs.
QString& LastCriteriaName();

// "Search Form": finds pictures by name over a folder, a folder tree or the viewer's file list,
// and makes the results the new file list or copies or moves them. `file_list` is the viewer's
// list, which the search may empty and refill while the window is open.
class TfrmSearch : public QDialog {
  Q_OBJECT

 public:
  struct Services {
    SettingsStore* settings = nullptr;
    SearchPrompts* prompts = nullptr;
    QString criteria_folder;  // where criteria files are kept
  };

  TfrmSearch(QStringList& file_list, Services services, QWidget* parent = nullptr);
  ~TfrmSearch() override;

  // The handlers, named after their controls.
  void btnAddClick();
  void btnEditClick();
  void btnDeleteClick();
  void btnGoClick();
  void Button2Click();
  void Load1Click();
  void Save1Click();
  void LoadListFromTextFile1Click();

  std::vector<Criterion> criteria() const;
  void setCriteria(const std::vector<Criterion>& criteria);
  bool searching() const { return searching_; }
  QMenu* popSearches() const { return popSearches_; }

  void done(int result) override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Observer;
  void buildControls();
  void setRow(int row, const Criterion& criterion);
  void FormShow();
  void FormClose();
  // While a search runs only "&Cancel" stays usable.
  void setInputsEnabled(bool enabled);

  QStringList& file_list_;
  Services services_;
  bool shown_ = false;
  bool searching_ = false;
  bool stop_requested_ = false;
  bool close_requested_ = false;

  QWidget* inputs_ = nullptr;  // everything above the "&Search" and "&Cancel" buttons
  QRadioButton* rdoType_[3] = {};
  QRadioButton* rdoAction_[3] = {};
  QTableWidget* lvCriteria_ = nullptr;
  QPushButton* btnAdd_ = nullptr;
  QPushButton* btnEdit_ = nullptr;
  QPushButton* btnDelete_ = nullptr;
  QLineEdit* deSearch_ = nullptr;
  QLineEdit* deDest_ = nullptr;
  QCheckBox* chkCase_ = nullptr;
  QCheckBox* chkSub_ = nullptr;
  QPushButton* btnGo_ = nullptr;
  QPushButton* Button2_ = nullptr;
  QStatusBar* sbar_ = nullptr;
  QMenu* popSearches_ = nullptr;
};

}  // namespace vistrel::search
