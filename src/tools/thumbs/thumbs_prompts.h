// Vistrel - picture viewer and organiser.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

class QWidget;

namespace vistrel::thumbs {

// The thumbnail dialog's message boxes and common dialogs, replaceable so tests can answer them.
class ThumbsPrompts {
 public:
  virtual ~ThumbsPrompts() = default;
  // A modal message box with one OK button.
  virtual void showMessage(QWidget* parent, const QString& text) = 0;
  // The folder browser (path shown), starting at `start`; empty when cancelled.
  virtual QString chooseFolder(QWidget* parent, const QString& start) = 0;
  // The colour dialog for any colour, with sixteen custom colour slots that the caller keeps
  // between uses; nothing when cancelled.
  virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial, QList<QColor>& custom_colours) = 0;
};

// The real boxes (QMessageBox, QFileDialog, QColorDialog).
class QtThumbsPrompts : public ThumbsPrompts {
 public:
  void showMessage(QWidget* parent, const QString& text) override;
  QString chooseFolder(QWidget* parent, const QString& start) override;
  std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial, QList<QColor>& custom_colours) override;
};

}  // namespace vistrel::thumbs
