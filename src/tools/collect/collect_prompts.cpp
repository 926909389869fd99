// Vistrel - picture viewer and organiser.
#include "tools/collect/collect_prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace vistrel::collect {

// Forwards each prompt to one of Qt's static modal dialogs, so a call returns only once the user
// has closed it; a cancelled file or folder dialog yields Qt's empty result.
QStringList QtCollectPrompts::chooseOpenFiles(QWidget* parent, const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileNames(parent, QString(), folder, filter);
}

QString QtCollectPrompts::chooseFolder(QWidget* parent, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, QString(), start);
}

void QtCollectPrompts::showMessage(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QStringLiteral("Vistrel"), text);
}

}  // namespace vistrel::collect
