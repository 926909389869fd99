// Vistrel - picture viewer and organiser.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace vistrel {

// The list manager: the file list (kept sorted) beside the marked list (in insertion order);
// moves names between them, trims them and takes dropped files. Works on copies; the caller
// takes the lists back only when the dialog ends with OK.
class TfrmListMan : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmListMan(QWidget* parent = nullptr);

  // Fills the file list (sorted ignoring letter case) and the marked list (in order).
  void setLists(const QStringList& files, const QStringList& marked);
  QStringList fileList() const;
  QStringList markedList() const;

  void IncludeBtnClick();
  void ExcludeBtnClick();
  void IncAllBtnClick();
  void ExcAllBtnClick();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();
  void chkDrop1Click();
  void chkDrop2Click();
  void AddDroppedToLists(const QStringList& names);

  static int FirstSelected(const QListWidget* list);

  QLabel* SrcLabel = nullptr;
  QListWidget* SrcList = nullptr;
  QCheckBox* chkDrop1 = nullptr;
  QLabel* DstLabel = nullptr;
  QListWidget* DstList = nullptr;
  QCheckBox* chkDrop2 = nullptr;
  QToolButton* IncludeBtn = nullptr;
  QToolButton* IncAllBtn = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QToolButton* ExcludeBtn = nullptr;
  QToolButton* ExAllBtn = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  QPushButton* SpeedButton5 = nullptr;
  QPushButton* SpeedButton6 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool placed_ = false;
  static void SetItems(QListWidget* list, const QStringList& items);
  void AddItems(QListWidget* list, const QStringList& texts);
  static QList<int> SelectedRows(const QListWidget* list);
  void MoveSelected(QListWidget* from, QListWidget* to);
  void MoveAll(QListWidget* from, QListWidget* to);
  void SelectAfterMove(QListWidget* list, int index);
  void UpdateMoveButtons();
  void KeepSelected(QListWidget* list);
};

}  // namespace vistrel
