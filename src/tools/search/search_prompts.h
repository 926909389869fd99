// Vistrel - picture viewer and organiser.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace vistrel::search {

// The search tool's message boxes, questions and file dialogs, replaceable so tests can answer
// them.
class SearchPrompts {
 public:
  virtual ~SearchPrompts() = default;
  // A modal message box with one OK button.
  virtual void showMessage(QWidget* parent, const QString& text) = 0;
  // A Yes/No confirmation; true for Yes.
  virtual bool askYesNo(QWidget* parent, const QString& text) = 0;
  // An input box; nothing when the user cancels.
  virtual std::optional<QString> askText(QWidget* parent, const QString& title, const QString& prompt,
                                         const QString& initial) = 0;
  // An open dialog for one existing file; empty when cancelled. `filter` is Qt's form.
  virtual QString chooseOpenFile(QWidget* parent, const QString& folder, const QString& filter) = 0;
  // A folder browser; empty when cancelled.
  virtual QString chooseFolder(QWidget* parent, const QString& start) = 0;
};

// The real boxes and dialogs.
class QtSearchPrompts : public SearchPrompts {
 public:
  void showMessage(QWidget* parent, const QString& text) override;
  bool askYesNo(QWidget* parent, const QString& text) override;
  std::optional<QString> askText(QWidget* parent, const QString& title, const QString& prompt,
                                 const QString& initial) override;
  QString chooseOpenFile(QWidget* parent, const QString& folder, const QString& filter) override;
  QString chooseFolder(QWidget* parent, const QString& start) override;
};

}  // namespace vistrel::search
