// Vistrel - picture viewer and organiser.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vistrel::collect {

// The collection dialog's file and folder dialogs and message boxes, replaceable so tests can
// answer them.
class CollectPrompts {
 public:
  virtual ~CollectPrompts() = default;
  // An open dialog for one or more existing files; empty when cancelled. `filter` is Qt's form.
  virtual QStringList chooseOpenFiles(QWidget* parent, const QString& folder, const QString& filter) = 0;
  // A folder browser; empty when cancelled.
  virtual QString chooseFolder(QWidget* parent, const QString& start) = 0;
  // A modal message box with one OK button.
  virtual void showMessage(QWidget* parent, const QString& text) = 0;
};

// The real dialogs.
class QtCollectPrompts : public CollectPrompts {
 public:
  QStringList chooseOpenFiles(QWidget* parent, const QString& folder, const QString& filter) override;
  QString chooseFolder(QWidget* parent, const QString& start) override;
  void showMessage(QWidget* parent, const QString& text) override;
};

}  // namespace vistrel::collect
