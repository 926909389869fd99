// Vistrel - picture viewer and organiser.
#pragma once

#include <QDialog>

#include "tools/search/criterion.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vistrel::search {

// "Search Entry": one criterion's phrase, type and "Search Using". Both lists start with
// nothing chosen.
class TfrmEntry : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmEntry(QWidget* parent = nullptr);

  // For editing: the phrase, and the type and "Search Using" chosen by their texts (compared
  // without regard to case; nothing is chosen for a text the list lacks).
  void setCriterion(const Criterion& criterion);
  // The phrase and the chosen texts ("" where nothing is chosen).
  Criterion criterion() const;

 private:
  QLineEdit* txtPhrase_ = nullptr;
  QComboBox* cboType_ = nullptr;
  QComboBox* cboSearchUsing_ = nullptr;
  QPushButton* btnOK_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
};

}  // namespace vistrel::search
