// Vistrel - picture viewer and organiser.
#include "tools/resize/resize_prompts.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace vistrel::resize {

// Shows messages and asks for text through Qt's own modal boxes, each blocking until the user has
// answered.
void QtResizePrompts::showMessage(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, QApplication::applicationName(), text);
}

std::optional<QString> QtResizePrompts::askText(QWidget* parent, const QString& title, const QString& prompt,
                                                const QString& initial) {
  // Cancel and OK on an empty box both give an empty string, so only this flag tells them apart.
  bool ok = false;
  const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
  if (!ok) return std::nullopt;
  return text;
}

}  // namespace vistrel::resize
