// Vistrel - picture viewer and organiser.
#include "tools/assoc/tfrm_assoc.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <functional>

#include "platform/busy_cursor.h"
#include "tools/assoc/assoc_messages.h"
#include "tools/assoc/assoc_prompts.h"

namespace vistrel::assoc {

namespace {

// The row's extension: its text before the first blank.
QString RowExtension(const QListWidgetItem* item) { return item->text().section(QLatin1Char(' '), 0, 0).trimmed(); }

}  // namespace

// The controls come before the menu, whose connection needs the list, and the size is fixed last,
// once the layout has contents to measure.
TfrmAssoc::TfrmAssoc(AssocContext context, AssocPrompts& prompts, QWidget* parent)
    : QDialog(parent), context_(std::move(context)), prompts_(prompts) {
  setObjectName(QStringLiteral("frmAssoc"));
  setWindowTitle(QString::fromUtf8(msg::kAssocCaption));
  buildControls();
  buildPopupMenu();
  setFixedSize(sizeHint());
}

void TfrmAssoc::buildControls() {
  auto* layout = new QVBoxLayout(this);
  chkLB_ = new QListWidget(this);
  chkLB_->setObjectName(QStringLiteral("chkLB"));
  for (const FileType& type : FileTypes()) {
    auto* item = new QListWidgetItem(QString::fromStdString(RowText(type)), chkLB_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // A row shows a check box only once it has a check state; the checkable flag alone would not
    // do.
    item->setCheckState(Qt::Unchecked);
  }
  // Tall enough for every row, so the list never scrolls.
  const int rows_height = chkLB_->sizeHintForRow(0) * chkLB_->count() + 2 * chkLB_->frameWidth();
  // The frame counts twice, once for each edge, and the first row's height stands for all: 30 rows
  // of 18 pixels in a 1-pixel frame need 542.
  chkLB_->setMinimumSize(chkLB_->sizeHintForColumn(0) + 2 * chkLB_->frameWidth() + 24, rows_height);
  chkLB_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  chkLB_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(chkLB_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  SpeedButton1_ = new QPushButton(QStringLiteral("&OK"), this);
  SpeedButton1_->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1_->setDefault(true);
  SpeedButton2_ = new QPushButton(QStringLiteral("&Cancel"), this);
  SpeedButton2_->setObjectName(QStringLiteral("SpeedButton2"));
  buttons->addWidget(SpeedButton1_);
  buttons->addWidget(SpeedButton2_);
  // The button row was made without a parent; the dialog's layout owns it from here.
  layout->addLayout(buttons);

  connect(SpeedButton1_, &QPushButton::clicked, this, &TfrmAssoc::SpeedButton1Click);
  connect(SpeedButton2_, &QPushButton::clicked, this, &TfrmAssoc::SpeedButton2Click);
}

void TfrmAssoc::buildPopupMenu() {
  popSelect_ = new QMenu(this);
  popSelect_->setObjectName(QStringLiteral("popSelect"));
  auto item = [this](const char* name, const char* caption, void (TfrmAssoc::*handler)()) {
    QAction* action = popSelect_->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, handler);
  };
  item("SelectAll1", "Select &All", &TfrmAssoc::SelectAll1Click);
  item("SelectNone1", "&Select None", &TfrmAssoc::SelectNone1Click);
  item("InvertSelection1", "&Invert Selection", &TfrmAssoc::InvertSelection1Click);
  popSelect_->addSeparator();
  item("SelectUnused1", "Select &Unused", &TfrmAssoc::SelectUnused1Click);
  // The signal depends on the CustomContextMenu policy set in buildControls. A scrolling view
  // reports the position relative to its viewport, so it is mapped from there and not from the
  // list's frame.
  connect(chkLB_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popSelect_->popup(chkLB_->viewport()->mapToGlobal(pos)); });
}

QStringList TfrmAssoc::checkedExtensions() const {
  QStringList extensions;
  // Rows are read from top to bottom, so the extensions keep the table's order; ".JPG JPEG Images"
  // yields ".JPG".
  for (int i = 0; i < chkLB_->count(); ++i)
    if (chkLB_->item(i)->checkState() == Qt::Checked) extensions << RowExtension(chkLB_->item(i));
  return extensions;
}

void TfrmAssoc::setAllRows(const std::function<bool(int row, bool checked)>& checked) {
  for (int i = 0; i < chkLB_->count(); ++i) {
    QListWidgetItem* item = chkLB_->item(i);
    // The callback is given the state before the change, which InvertSelection1Click relies on.
    item->setCheckState(checked(i, item->checkState() == Qt::Checked) ? Qt::Checked : Qt::Unchecked);
  }
}

void TfrmAssoc::SpeedButton1Click() {
  try {
    // Declared inside the try block so that it is gone before the handler opens the message box.
    BusyCursor busy;
    RegisterAssociations(context_, checkedExtensions());
  } catch (const std::exception& e) {
    prompts_.showMessage(this, QString::fromUtf8(e.what()));
    // Leaves the dialog open with its ticks in place, so the user can try again or cancel.
    return;
  }
  accept();
}

// Undoes nothing: what an OK that failed partway has registered stays.
void TfrmAssoc::SpeedButton2Click() { reject(); }

void TfrmAssoc::SelectAll1Click() {
  setAllRows([](int, bool) { return true; });
}

void TfrmAssoc::SelectNone1Click() {
  setAllRows([](int, bool) { return false; });
}

void TfrmAssoc::InvertSelection1Click() {
  setAllRows([](int, bool checked) { return !checked; });
}

void TfrmAssoc::SelectUnused1Click() {
  BusyCursor busy;
  // Sets each row afresh: a type in use loses its tick even if the user had set it, and a row
  // whose extension is not found is unticked too.
  setAllRows([this](int row, bool) {
    const FileType* type = FindFileType(RowExtension(chkLB_->item(row)));
    return type && IsUnused(context_, *type);
  });
}

}  // namespace vistrel::assoc
