// Vistrel - picture viewer and organiser.
#pragma once

#include <QString>

class QWidget;

namespace vistrel::assoc {

// The associations dialog's messages to the user, replaceable so tests can read them.
class AssocPrompts {
 public:
  virtual ~AssocPrompts() = default;
  // A modal message box with one OK button.
  virtual void showMessage(QWidget* parent, const QString& text) = 0;
};

// The real box (QMessageBox).
class QtAssocPrompts : public AssocPrompts {
 public:
  void showMessage(QWidget* parent, const QString& text) override;
};

}  // namespace vistrel::assoc
