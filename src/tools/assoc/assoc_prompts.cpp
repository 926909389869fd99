// Vistrel - picture viewer and organiser.
#include "tools/assoc/assoc_prompts.h"

#include <QApplication>
#include <QMessageBox>

namespace vistrel::assoc {

void QtAssocPrompts::showMessage(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, QApplication::applicationName(), text);
}

}  // namespace vistrel::assoc
