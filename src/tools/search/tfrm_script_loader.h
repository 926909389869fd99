// Vistrel - picture viewer and organiser.
#pragma once

#include <QDialog>

class QListWidget;

namespace vistrel::search {

// The criteria picker: lists the criteria files (".vssh") of a folder; a double click on one
// chooses it, closing the window cancels.
class TfrmScriptLoader : public QDialog {
  Q_OBJECT

 public:
  TfrmScriptLoader(const QString& folder, const QString& caption, QWidget* parent = nullptr);

  void lbFilesDblClick();
  // The chosen file's name (without folder).
  const QString& chosenFile() const { return chosen_; }

 private:
  QListWidget* lbFiles_ = nullptr;
  QString chosen_;
};

}  // namespace vistrel::search
