// Vistrel - picture viewer and organiser.
#include "tools/search/tfrm_script_loader.h"

#include <QDir>
#include <QListWidget>
#include <QVBoxLayout>

#include "tools/search/criteria_file.h"

namespace vistrel::search {

// Lists the criteria files of one folder and lets the user pick one by double click. The
// constructor fills the list once; lbFilesDblClick stores the name and accepts, so chosenFile()
// stays empty when the window is closed in another way.
TfrmScriptLoader::TfrmScriptLoader(const QString& folder, const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Tool) {
  setObjectName(QStringLiteral("frmScriptLoader"));
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  lbFiles_ = new QListWidget(this);
  lbFiles_->setObjectName(QStringLiteral("lbFiles"));
  layout->addWidget(lbFiles_);
  // A missing folder lists nothing.
  QDir dir(folder);
  dir.setNameFilters({QStringLiteral("*") + QString::fromLatin1(kCriteriaExtension)});
  // Without Hidden, files whose names begin with a dot would be left out.
  dir.setFilter(QDir::Files | QDir::Hidden);
  dir.setSorting(QDir::Name | QDir::IgnoreCase);
  lbFiles_->addItems(dir.entryList());
  connect(lbFiles_, &QListWidget::itemDoubleClicked, this, [this] { lbFilesDblClick(); });
  resize(280, 240);
}

void TfrmScriptLoader::lbFilesDblClick() {
  const QListWidgetItem* item = lbFiles_->currentItem();
  if (!item || !item->isSelected()) return;
  chosen_ = item->text();
  accept();
}

}  // namespace vistrel::search
