// Vistrel - picture viewer and organiser.
#include "app/tfrm_list_man.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QHBoxLayout>
#include <QMimeData>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "app/extension_lists.h"
#include "app/list_moves.h"
#include "platform/shell.h"

namespace vistrel {

namespace {

// Returns copies in row order, so the result stays usable after the list itself is cleared, which
// AddItems relies on.
QStringList Items(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

QToolButton* SmallButton(const QString& text, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setAutoRaise(true);
  b->setMinimumSize(23, 22);  // the designed size, or what the text needs in this font
  // The button keeps the size its text asks for, but never below its minimum, which the
  // constructor later raises to a common width.
  b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return b;
}

}  // namespace

TfrmListMan::TfrmListMan(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("List Manager"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setAcceptDrops(true);

  SrcLabel = new QLabel(QStringLiteral("&File List:"), this);
  chkDrop1 = new QCheckBox(this);
  // The two boxes start out opposite, and their click handlers keep them so: one of the lists is
  // the drop target at any time.
  chkDrop1->setChecked(true);
  chkDrop1->setToolTip(QStringLiteral("Dropped files go to the file list"));
  SrcList = new QListWidget(this);
  // The buddy makes Alt+F, from the ampersand in the label, move the focus to the list.
  SrcLabel->setBuddy(SrcList);
  DstLabel = new QLabel(QStringLiteral("&Marked List:"), this);
  chkDrop2 = new QCheckBox(this);
  chkDrop2->setChecked(false);
  chkDrop2->setToolTip(QStringLiteral("Dropped files go to the marked list"));
  DstList = new QListWidget(this);
  DstLabel->setBuddy(DstList);
  for (QListWidget* list : {SrcList, DstList}) {
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setFixedSize(245, 375);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setUniformItemSizes(true);  // one row height: long lists lay out at once
  }

  IncludeBtn = SmallButton(QStringLiteral(">"), this);
  IncAllBtn = SmallButton(QStringLiteral(">>"), this);
  SpeedButton1 = SmallButton(QStringLiteral("X"), this);
  SpeedButton3 = SmallButton(QStringLiteral("_"), this);
  ExcludeBtn = SmallButton(QStringLiteral("<"), this);
  ExAllBtn = SmallButton(QStringLiteral("<<"), this);
  SpeedButton2 = SmallButton(QStringLiteral("X"), this);
  SpeedButton4 = SmallButton(QStringLiteral("_"), this);
  SpeedButton5 = new QPushButton(QStringLiteral("&OK"), this);
  SpeedButton6 = new QPushButton(QStringLiteral("&Cancel"), this);
  for (QPushButton* b : {SpeedButton5, SpeedButton6}) b->setFlat(true);
  // Enter runs OK; Escape runs Cancel (QDialog's own reject).
  SpeedButton5->setDefault(true);
  // A push button in a dialog is auto-default unless told otherwise, so with the focus on Cancel,
  // Enter would press it instead of OK.
  SpeedButton6->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 4, 8, 4);
  auto* src_head = new QHBoxLayout;
  src_head->addWidget(SrcLabel);
  src_head->addWidget(chkDrop1);
  src_head->addStretch();
  auto* dst_head = new QHBoxLayout;
  dst_head->addWidget(DstLabel);
  dst_head->addWidget(chkDrop2);
  dst_head->addStretch();
  grid->addLayout(src_head, 0, 0);
  grid->addLayout(dst_head, 0, 2);
  grid->addWidget(SrcList, 1, 0);
  grid->addWidget(DstList, 1, 2);
  auto* middle = new QVBoxLayout;
  for (QToolButton* b : {IncludeBtn, IncAllBtn, SpeedButton1, SpeedButton3}) middle->addWidget(b);
  middle->addStretch();
  for (QToolButton* b : {ExcludeBtn, ExAllBtn, SpeedButton2, SpeedButton4}) middle->addWidget(b);
  middle->addStretch();
  grid->addLayout(middle, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(SpeedButton5);
  buttons->addWidget(SpeedButton6);
  grid->addLayout(buttons, 2, 0, 1, 3);
  // One width for the column of small buttons.
  int column = 0;
  // The widest hint sets the width for all eight: hints of 23, 27 and 24 give 27 to each.
  for (QToolButton* b : {IncludeBtn, IncAllBtn, SpeedButton1, SpeedButton3, ExcludeBtn, ExAllBtn, SpeedButton2, SpeedButton4})
    column = std::max(column, b->sizeHint().width());
  for (QToolButton* b : {IncludeBtn, IncAllBtn, SpeedButton1, SpeedButton3, ExcludeBtn, ExAllBtn, SpeedButton2, SpeedButton4})
    b->setMinimumWidth(column);
  // At least the designed client area, and as much more as the controls need whole in this font.
  ensurePolished();
  // Width and height are compared separately: a layout hint of 560 x 400 gives 560 x 419.
  setFixedSize(grid->sizeHint().expandedTo(QSize(523, 419)));

  connect(IncludeBtn, &QToolButton::clicked, this, &TfrmListMan::IncludeBtnClick);
  connect(ExcludeBtn, &QToolButton::clicked, this, &TfrmListMan::ExcludeBtnClick);
  connect(IncAllBtn, &QToolButton::clicked, this, &TfrmListMan::IncAllBtnClick);
  connect(ExAllBtn, &QToolButton::clicked, this, &TfrmListMan::ExcAllBtnClick);
  connect(SpeedButton1, &QToolButton::clicked, this, &TfrmListMan::SpeedButton1Click);
  connect(SpeedButton2, &QToolButton::clicked, this, &TfrmListMan::SpeedButton2Click);
  connect(SpeedButton3, &QToolButton::clicked, this, &TfrmListMan::SpeedButton3Click);
  connect(SpeedButton4, &QToolButton::clicked, this, &TfrmListMan::SpeedButton4Click);
  // OK and Cancel only end the dialog; the lists stay in the widgets, where fileList() and
  // markedList() read them afterwards.
  connect(SpeedButton5, &QPushButton::clicked, this, &QDialog::accept);
  connect(SpeedButton6, &QPushButton::clicked, this, &QDialog::reject);
  connect(chkDrop1, &QCheckBox::clicked, this, &TfrmListMan::chkDrop1Click);
  connect(chkDrop2, &QCheckBox::clicked, this, &TfrmListMan::chkDrop2Click);
}

void TfrmListMan::showEvent(QShowEvent* event) {
  // Centred on the screen (of the main window), not on the main window.
  if (!placed_) {
    // Only the first show places the dialog, so one shown again stays where the user has moved it.
    placed_ = true;
    // The parent may be a control inside a window, so its top-level window is asked for the
    // screen. Without a parent the primary screen is used.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameGeometry().size(), screen->availableGeometry()).topLeft());
  }
  QDialog::showEvent(event);
}

// Replaces both lists. Merging the files into an empty list is what sorts them, and AddItems later
// counts on that order; the marked names go in as given.
void TfrmListMan::setLists(const QStringList& files, const QStringList& marked) {
  SetItems(SrcList, MergeIntoSorted({}, files));
  SetItems(DstList, marked);
}

QStringList TfrmListMan::fileList() const { return Items(SrcList); }
QStringList TfrmListMan::markedList() const { return Items(DstList); }

// Lists of tens of thousands of names are replaced whole: one model insertion, not one per item.
void TfrmListMan::SetItems(QListWidget* list, const QStringList& items) {
  // clear() deletes the items and with them the selection, so callers must have read the texts and
  // selected rows they need before this.
  list->clear();
  list->addItems(items);
}

void TfrmListMan::AddItems(QListWidget* list, const QStringList& texts) {
  // The file list stays in ascending order ignoring letter case; the marked list keeps order.
  if (list == SrcList) SetItems(list, MergeIntoSorted(Items(list), texts));
  else list->addItems(texts);
}

// The selection model gives its indexes in no promised order; sorting makes the first entry the
// topmost selected row, as FirstSelected and KeepSelected need.
QList<int> TfrmListMan::SelectedRows(const QListWidget* list) {
  QList<int> rows;
  for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) rows << index.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

int TfrmListMan::FirstSelected(const QListWidget* list) {
  const QList<int> rows = SelectedRows(list);
  // The row is -1 when nothing is selected.
  return rows.isEmpty() ? -1 : rows.first();
}

void TfrmListMan::MoveSelected(QListWidget* from, QListWidget* to) {
  // The loop below needs these rows in descending order. With rows 1 and 3 selected they are 3, 1:
  // the names are collected in that order, then `next` starts at the last entry to meet row 1
  // first and row 3 after it.
  const QList<int> rows = MoveOrder(SelectedRows(from));
  // With nothing selected both lists stay as they are.
  if (rows.isEmpty()) return;
  QStringList moved;
  for (int row : rows) moved << from->item(row)->text();
  QStringList kept;
  int next = static_cast<int>(rows.size()) - 1;  // the selected rows again, ascending
  for (int i = 0; i < from->count(); ++i) {
    // Each selected row is passed over once, so a row is dropped by its position and an equal name
    // elsewhere in the list stays.
    if (next >= 0 && rows[next] == i) {
      --next;
      continue;
    }
    kept << from->item(i)->text();
  }
  // The texts to move are already copied by now; refilling the source deletes its items.
  SetItems(from, kept);
  AddItems(to, moved);
}

void TfrmListMan::MoveAll(QListWidget* from, QListWidget* to) {
  // The names are copied across before the source is cleared.
  AddItems(to, Items(from));
  from->clear();
}

// `index` is the row that was topmost in the selection before the move. The refilled list has no
// selection, so the row chosen here becomes the only selected one. A negative row selects nothing.
void TfrmListMan::SelectAfterMove(QListWidget* list, int index) {
  list->setFocus();
  const int row = SelectAfterMoveRow(index, list->count());
  if (row >= 0) list->item(row)->setSelected(true);
  UpdateMoveButtons();
}

// The buttons follow whether a list holds names, not whether any are selected.
void TfrmListMan::UpdateMoveButtons() {
  const bool src = SrcList->count() > 0;
  const bool dst = DstList->count() > 0;
  IncludeBtn->setEnabled(src);
  IncAllBtn->setEnabled(src);
  ExcludeBtn->setEnabled(dst);
  ExAllBtn->setEnabled(dst);
}

void TfrmListMan::IncludeBtnClick() {
  try {
    // Read before the move, which clears the selection. With rows 2 and 4 of six selected, the new
    // selection is worked out from row 2 and the four names left.
    const int first = FirstSelected(SrcList);
    MoveSelected(SrcList, DstList);
    SelectAfterMove(SrcList, first);
  } catch (const std::exception&) {
    // A failed move leaves the lists as far as they got.
  }
}

void TfrmListMan::ExcludeBtnClick() {
  try {
    const int first = FirstSelected(DstList);
    MoveSelected(DstList, SrcList);
    SelectAfterMove(DstList, first);
  } catch (const std::exception&) {
  }
}

void TfrmListMan::IncAllBtnClick() {
  MoveAll(SrcList, DstList);
  // Worth calling although the source is now empty: it moves the focus there and sets the four
  // move buttons from the new counts.
  SelectAfterMove(SrcList, 0);
}

void TfrmListMan::ExcAllBtnClick() {
  MoveAll(DstList, SrcList);
  SelectAfterMove(DstList, 0);
}

void TfrmListMan::SpeedButton1Click() { SrcList->clear(); }
void TfrmListMan::SpeedButton2Click() { DstList->clear(); }

// Trims the list to its selected rows, in their old order. With nothing selected the list ends up
// empty; the names kept are no longer selected.
void TfrmListMan::KeepSelected(QListWidget* list) {
  QStringList kept;
  for (int row : SelectedRows(list)) kept << list->item(row)->text();
  SetItems(list, kept);
}

void TfrmListMan::SpeedButton3Click() { KeepSelected(SrcList); }
void TfrmListMan::SpeedButton4Click() { KeepSelected(DstList); }

// setChecked does not emit clicked, so the two handlers cannot set each other off.
void TfrmListMan::chkDrop1Click() { chkDrop2->setChecked(!chkDrop1->isChecked()); }
void TfrmListMan::chkDrop2Click() { chkDrop1->setChecked(!chkDrop2->isChecked()); }

void TfrmListMan::AddDroppedToLists(const QStringList& names) {
  for (const QString& name : names) {
    // Names that fail the extension test are passed over without a message.
    if (!ExtensionOccursIn(name, kListDropExtensions)) continue;
    // The first box alone decides the target; the file list takes the name at its sorted place,
    // the marked list at its end.
    AddItems(chkDrop1->isChecked() ? SrcList : DstList, {name});
  }
}

void TfrmListMan::dragEnterEvent(QDragEnterEvent* event) {
  // Qt delivers the drop only if the drag was accepted here.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmListMan::dropEvent(QDropEvent* event) {
  const QStringList names = DroppedFileNames(event->mimeData());
  // Leaves the drop unaccepted when it yields no file names.
  if (names.isEmpty()) return;
  event->acceptProposedAction();
  AddDroppedToLists(names);
}

}  // namespace vistrel
