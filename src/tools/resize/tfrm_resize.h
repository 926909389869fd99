// Vistrel - picture viewer and organiser.
#pragma once

#include <QDialog>
#include <string>

#include "formats/bitmap.h"
#include "tools/resize/resize_arithmetic.h"
#include "tools/resize/size_presets.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vistrel::resize {

class ResizePrompts;

// The "Resize" dialog: a new size in pixels or percent, with or without the aspect ratio kept,
// one of seven resampling filters, and named presets kept in the data folder's ".SizePre" file.
// Used once: fill SourceBitmap, exec(), and on Accepted take resultBitmap().
// The dialog keeps no other settings: every use starts from the picture's own size, 100 %,
// "Pixel", the Mitchell filter and the ratio kept.
class TfrmResize : public QDialog {
 public:
  TfrmResize(const std::string& data_folder, ResizePrompts& prompts, QWidget* parent = nullptr);

  void setSourceBitmap(Bitmap bitmap) { source_bitmap_ = std::move(bitmap); }
  const Bitmap& resultBitmap() const { return result_bitmap_; }
  const ResizeValues& values() const { return values_; }
  int filterIndex() const;
  const std::string& presetsPath() const { return presets_.path(); }
  QMenu* popupMenu() const { return popup_menu_; }

  // The handlers, named after their controls.
  void ActWidEditKeyUp();
  void ActHeiEditKeyUp();
  void ActHPercEditKeyUp();
  void ActVPercEditKeyUp();
  void RatioEditKeyUp();
  void N1024x7681Click(int tag);
  void rdoTypeClick();
  void cboPresetsClick();
  void btnAddClick();
  void btnSaveClick();
  void btnDeleteClick();
  void BitBtn1Click();
  void SpeedButton2Click();

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void buildPopupMenu();
  void FormShow();
  void FormClose();
  void ShowSizes();
  SizePreset currentPreset() const;
  void applyTypeSelection(int index);
  void report(const QString& text);
  void reportError(const std::exception& error);
  char decimalSeparator() const;

  ResizePrompts& prompts_;
  SizePresetsFile presets_;
  Bitmap source_bitmap_;
  Bitmap result_bitmap_;
  ResizeValues values_;
  bool shown_ = false;

  QComboBox* cboPresets_ = nullptr;
  QToolButton* btnAdd_ = nullptr;
  QToolButton* btnDelete_ = nullptr;
  QToolButton* btnSave_ = nullptr;
  QGroupBox* rdoType_ = nullptr;
  QButtonGroup* typeButtons_ = nullptr;
  QComboBox* TypeCombo_ = nullptr;
  QGroupBox* pixelGroup_ = nullptr;
  QGroupBox* percentGroup_ = nullptr;
  QLineEdit* ActWidEdit_ = nullptr;
  QLineEdit* ActHeiEdit_ = nullptr;
  QCheckBox* RatioCheckBox_ = nullptr;
  QLineEdit* RatioEdit_ = nullptr;
  QLineEdit* ActHPercEdit_ = nullptr;
  QLineEdit* ActVPercEdit_ = nullptr;
  QCheckBox* SynchronCheck_ = nullptr;
  QPushButton* SpeedButton1_ = nullptr;
  QPushButton* SpeedButton2_ = nullptr;
  QMenu* popup_menu_ = nullptr;
};

}  // namespace vistrel::resize
