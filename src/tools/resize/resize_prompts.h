// Vistrel - picture viewer and organiser.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace vistrel::resize {

// The resize dialog's questions and messages to the user, replaceable so tests can answer them.
class ResizePrompts {
 public:
  virtual ~ResizePrompts() = default;
  // A modal message box with one OK button.
  virtual void showMessage(QWidget* parent, const QString& text) = 0;
  // A modal input box; nothing when the user cancels.
  virtual std::optional<QString> askText(QWidget* parent, const QString& title, const QString& prompt,
                                         const QString& initial) = 0;
};

// The real boxes (QMessageBox, QInputDialog).
class QtResizePrompts : public ResizePrompts {
 public:
  void showMessage(QWidget* parent, const QString& text) override;
  std::optional<QString> askText(QWidget* parent, const QString& title, const QString& prompt,
                                 const QString& initial) override;
};

}  // namespace vistrel::resize
