// Vistrel - picture viewer and organiser.
#include "tools/thumbs/thumbs_prompts.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace vistrel::thumbs {

void QtThumbsPrompts::showMessage(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QStringLiteral("Vistrel"), text);
}

QString QtThumbsPrompts::chooseFolder(QWidget* parent, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, QString(), start);
}

std::optional<QColor> QtThumbsPrompts::chooseColor(QWidget* parent, const QColor& initial,
                                                   QList<QColor>& custom_colours) {
  // Qt keeps one set of custom colours for the whole program: lend it this button's set and give
  // the program's back afterwards.
  const int slot_count = QColorDialog::customCount();
  QList<QColor> saved;
  for (int i = 0; i < slot_count; ++i) {
    saved.push_back(QColorDialog::customColor(i));
    QColorDialog::setCustomColor(i, i < custom_colours.size() ? custom_colours[i] : QColor(Qt::white));
  }
  const QColor chosen = QColorDialog::getColor(initial, parent);
  custom_colours.clear();
  for (int i = 0; i < slot_count; ++i) {
    custom_colours.push_back(QColorDialog::customColor(i));
    QColorDialog::setCustomColor(i, saved[i]);
  }
  if (!chosen.isValid()) return std::nullopt;
  return chosen;
}

}  // namespace vistrel::thumbs
