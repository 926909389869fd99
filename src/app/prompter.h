// Vistrel - picture viewer and organiser.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;
class QPrinter;

namespace vistrel {

// Every modal question, message box and common dialog the windows show goes through this, so
// tests can answer them without a person.
class Prompter {
 public:
  virtual ~Prompter() = default;
  // Confirmation with Yes and No; true for Yes.
  virtual bool askYesNo(QWidget* parent, const QString& text) = 0;
  // Confirmation with OK and Cancel; true for OK.
  virtual bool askOkCancel(QWidget* parent, const QString& text) = 0;
  // A plain message (the application title as caption).
  virtual void showMessage(QWidget* parent, const QString& text) = 0;
  // An information box (a listing, for example).
  virtual void showInformation(QWidget* parent, const QString& text) = 0;
  // An error box with its own title ("Error", "Error!").
  virtual void showError(QWidget* parent, const QString& title, const QString& text) = 0;
  // An open dialog; empty when cancelled. `filter` is "Name|*.a;*.b".
  virtual QString chooseOpenFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter) = 0;
  virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) = 0;
  // The print dialog; false when cancelled.
  virtual bool setUpPrinter(QWidget* parent, QPrinter& printer) = 0;
  // A save dialog; nullopt when cancelled. The chosen name comes back as typed (it may lack
  // an extension) with the position of the type chosen.
  struct SaveRequest {
    QString title;
    QString folder;
    QString proposed_name;           // shown in the name field
    QString filter;                  // "Name|*.a;*.b|Other|*.c"
    int type_index = 0;              // the type selected at start, counted from 0
    QStringList type_extensions;     // the default extension of each type (".bmp")
    bool confirm_overwrite = false;
  };
  struct SaveChoice {
    QString file;
    int type_index = 0;
  };
  virtual std::optional<SaveChoice> chooseSaveFile(QWidget* parent, const SaveRequest& request) = 0;
  // The folder browser (shows the path); empty when cancelled.
  virtual QString chooseFolder(QWidget* parent, const QString& start) = 0;
  // The system's default beep.
  virtual void beep() = 0;
  // An input box with a title, a prompt and a starting text; cancelling gives the empty text.
  // A secret (a key) is typed without being shown.
  virtual QString askText(QWidget* parent, const QString& title, const QString& prompt, const QString& initial,
                          bool secret) = 0;
};

// The real dialogs.
class QtPrompter : public Prompter {
 public:
  bool askYesNo(QWidget* parent, const QString& text) override;
  bool askOkCancel(QWidget* parent, const QString& text) override;
  void showMessage(QWidget* parent, const QString& text) override;
  void showInformation(QWidget* parent, const QString& text) override;
  void showError(QWidget* parent, const QString& title, const QString& text) override;
  QString chooseOpenFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter) override;
  std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override;
  bool setUpPrinter(QWidget* parent, QPrinter& printer) override;
  std::optional<SaveChoice> chooseSaveFile(QWidget* parent, const SaveRequest& request) override;
  QString chooseFolder(QWidget* parent, const QString& start) override;
  void beep() override;
  QString askText(QWidget* parent, const QString& title, const QString& prompt, const QString& initial,
                  bool secret) override;
};

// Turns "Name|*.a;*.b|Other|*.c" into Qt's "Name (*.a *.b);;Other (*.c)".
QString QtFilterFromPipes(const QString& filter);

}  // namespace vistrel
