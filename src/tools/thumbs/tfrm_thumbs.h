// Vistrel - picture viewer and organiser.
#pragma once

#include <QDialog>
#include <QStringList>

#include "tools/thumbs/make_thumbnails.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace vistrel {
class SettingsStore;
}

namespace vistrel::thumbs {

class EffectColorButton;
class ThumbsPrompts;

// The "Thumbnail Export" dialog: writes one decorated thumbnail per file of the viewer's file
// list into an output folder. Used once: setFileList(), preset the folder, exec(). Its values
// are restored from section "ThumbCreate" when it is shown and stored there when it closes.
// A run shows its progress and each picture, and can be cancelled; the other controls wait
// meanwhile, and closing the dialog cancels the run first.
class TfrmThumbs : public QDialog {
  Q_OBJECT

 public:
  TfrmThumbs(SettingsStore& settings, ThumbsPrompts& prompts, QWidget* parent = nullptr);
  ~TfrmThumbs() override;

  void setFileList(const QStringList& files) { file_list_ = files; }
  // The folder the viewer presets; a stored folder replaces it when the dialog is shown.
  void presetFolder(const QString& folder);
  // Tests run on a chosen number of threads (0: one per processor).
  void setRunSettings(const RunSettings& settings) { run_settings_ = settings; }
  bool running() const { return running_; }
  // The options the controls hold now.
  TOptRec options() const;

  // The handlers, named after their controls.
  void Button1Click();
  void btnGoClick();
  void btnCancelClick();

  void done(int result) override;

 signals:
  // After each file of a run, once the progress bar and the preview show it.
  void fileShown(int index);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class RunObserver;
  void buildControls();
  void FormShow();
  void FormClose();
  void setRunning(bool running);
  void showPreview(const Bitmap& picture);
  void reportRun(const ThumbRunResult& result, int file_count);

  SettingsStore& settings_;
  ThumbsPrompts& prompts_;
  QStringList file_list_;
  QString browse_folder_;  // the folder browser's last folder ("dlgBrowse.Folder")
  RunSettings run_settings_;
  bool shown_ = false;
  bool running_ = false;
  bool cancel_requested_ = false;
  bool close_requested_ = false;
  int close_result_ = QDialog::Rejected;

  QLineEdit* txtFolder_ = nullptr;
  QPushButton* Button1_ = nullptr;
  QGroupBox* rdoStyle_ = nullptr;
  QButtonGroup* styleButtons_ = nullptr;
  QSpinBox* seWidth_ = nullptr;
  QSpinBox* seHeight_ = nullptr;
  QCheckBox* chkProp_ = nullptr;
  QLineEdit* txtPrefix_ = nullptr;
  QComboBox* cboOutStyle_ = nullptr;
  EffectColorButton* btnColor_ = nullptr;
  QPushButton* btnGo_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
  QProgressBar* pbar_ = nullptr;
  QLabel* imgThumbs_ = nullptr;
};

}  // namespace vistrel::thumbs
