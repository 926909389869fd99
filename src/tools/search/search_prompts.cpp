// Vistrel - picture viewer and organiser.
#include "tools/search/search_prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace vistrel::search {

// Puts the search tool's questions to the user with Qt's static dialog functions, each of which
// returns only when the user has closed the dialog. Callers have to expect other events to be
// handled meanwhile.
void QtSearchPrompts::showMessage(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QStringLiteral("Vistrel"), text);
}

bool QtSearchPrompts::askYesNo(QWidget* parent, const QString& text) {
  // Closing the box without a choice does not give Yes, so it counts as No.
  return QMessageBox::question(parent, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

std::optional<QString> QtSearchPrompts::askText(QWidget* parent, const QString& title, const QString& prompt,
                                                const QString& initial) {
  bool ok = false;
  const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
  // An accepted empty text is still an answer, so only ok tells it from a cancel.
  if (!ok) return std::nullopt;
  return text;
}

QString QtSearchPrompts::chooseOpenFile(QWidget* parent, const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
}

QString QtSearchPrompts::chooseFolder(QWidget* parent, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, QString(), start);
}

}  // namespace vistrel::search
