// Vistrel - picture viewer and organiser.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>

#include "tools/collect/collect_run.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace vistrel {
class SettingsStore;
}

namespace vistrel::collect {

class CollectPrompts;

// The text of the catalogue field for the chosen files: the one name, or each name in double
// quotes, separated by blanks. FileFieldNames reads such a text (or a name typed plainly) back.
QString FileFieldText(const QStringList& names);
QStringList FileFieldNames(const QString& text);

// "Image Collections": sorts the viewer's file list into collection folders described by CSV
// catalogues. Used once: construct, exec(), delete.
class TfrmIC : public QDialog {
  Q_OBJECT

 public:
  struct Services {
    SettingsStore* settings = nullptr;
    CollectPrompts* prompts = nullptr;
    std::function<void(const QString&)> show_file;      // shows a file in the main window
    std::function<bool(const std::string&)> recycle;    // null: the desktop trash
    unsigned hash_threads = 0;                          // 0: one per core
  };

  TfrmIC(QStringList file_list, Services services, QWidget* parent = nullptr);
  ~TfrmIC() override;

  // The handlers, named after their controls.
  void btnGoClick();
  void btnCancelClick();
  void lvFilesDblClick();
  void feCSVButtonClick();
  void deRootButtonClick();

  bool running() const { return running_; }
  const QStringList& chosenFiles() const { return chosen_files_; }

  void done(int result) override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Observer;
  void buildControls();
  void feCSVAfterDialog();
  void FormStorage1RestorePlacement();
  void FormClose();
  // While "&Go" works only "&Cancel" and the report list stay usable.
  void setInputsEnabled(bool enabled);

  QStringList file_list_;
  Services services_;
  QStringList chosen_files_;
  bool shown_ = false;
  bool going_ = false;           // "&Go" is working through the catalogues
  bool running_ = false;         // a catalogue's run is in progress
  bool stop_requested_ = false;
  bool close_requested_ = false;

  QLineEdit* feCSV_ = nullptr;
  QToolButton* feCSVButton_ = nullptr;
  QLineEdit* deRoot_ = nullptr;
  QToolButton* deRootButton_ = nullptr;
  QRadioButton* rdoMove_ = nullptr;
  QRadioButton* rdoCopy_ = nullptr;
  QCheckBox* chkDeleteDuplications_ = nullptr;
  QPushButton* btnGo_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
  QTableWidget* lvFiles_ = nullptr;
  QProgressBar* pbar_ = nullptr;
  QProgressBar* pbar2_ = nullptr;
  QListWidget* lbStor_ = nullptr;
};

}  // namespace vistrel::collect
