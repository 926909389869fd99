// Vistrel - picture viewer and organiser.
#include "app/prompter.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace vistrel {

// Puts the application's questions to the user through Qt's modal dialogs and turns the answers
// into plain values. The dialog calls block until the user closes the dialog, and nothing is kept
// from one call to the next. Cancelling comes back as false, an empty string or nullopt, depending
// on the return type. File type lists arrive separated by pipes and are converted here before the
// open and save dialogs see them.
QString QtFilterFromPipes(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  // Parts are taken in pairs, so a last name without patterns is left out, and an empty filter
  // gives an empty result.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

// Anything but Yes, closing the box included, counts as No.
bool QtPrompter::askYesNo(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

bool QtPrompter::askOkCancel(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, QStringLiteral("Confirm"), text, QMessageBox::Ok | QMessageBox::Cancel) ==
         QMessageBox::Ok;
}

void QtPrompter::showMessage(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QStringLiteral("Vistrel"), text);
}

void QtPrompter::showInformation(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QStringLiteral("Information"), text);
}

void QtPrompter::showError(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::critical(parent, title, text);
}

QString QtPrompter::chooseOpenFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, title, folder, QtFilterFromPipes(filter));
}

// Qt reports a cancelled dialog as an invalid colour.
std::optional<QColor> QtPrompter::chooseColor(QWidget* parent, const QColor& initial) {
  const QColor c = QColorDialog::getColor(initial, parent);
  if (!c.isValid()) return std::nullopt;
  return c;
}

// The user's choices are written into the caller's printer.
bool QtPrompter::setUpPrinter(QWidget* parent, QPrinter& printer) {
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

std::optional<Prompter::SaveChoice> QtPrompter::chooseSaveFile(QWidget* parent, const SaveRequest& request) {
  QFileDialog dialog(parent, request.title, request.folder);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!request.confirm_overwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // Split again so that a position in this list is also the position in type_extensions.
  const QStringList filters = QtFilterFromPipes(request.filter).split(QStringLiteral(";;"));
  dialog.setNameFilters(filters);
  // An index outside the list gives an empty string, which means no default suffix.
  auto extension_of = [&request](int index) {
    return index >= 0 && index < request.type_extensions.size() ? request.type_extensions[index] : QString();
  };
  if (request.type_index >= 0 && request.type_index < filters.size()) dialog.selectNameFilter(filters[request.type_index]);
  // mid(1) drops the dot: ".bmp" becomes "bmp".
  dialog.setDefaultSuffix(extension_of(request.type_index).mid(1));
  if (!request.proposed_name.isEmpty()) dialog.selectFile(request.proposed_name);
  // The default extension follows the chosen type.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
    // The locals captured by reference are alive throughout exec(), when this runs.
    dialog.setDefaultSuffix(extension_of(static_cast<int>(filters.indexOf(filter))).mid(1));
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // The type index is -1 if the selected filter is not in the list.
  return SaveChoice{dialog.selectedFiles().first(), static_cast<int>(filters.indexOf(dialog.selectedNameFilter()))};
}

QString QtPrompter::chooseFolder(QWidget* parent, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, QString(), start);
}

void QtPrompter::beep() { QApplication::beep(); }

// Accepting an empty text and cancelling look the same to the caller.
QString QtPrompter::askText(QWidget* parent, const QString& title, const QString& prompt, const QString& initial,
                            bool secret) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(parent, title, prompt, secret ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
  return ok ? text : QString();
}

}  // namespace vistrel
