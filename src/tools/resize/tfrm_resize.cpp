// Vistrel - picture viewer and organiser.
#include "tools/resize/tfrm_resize.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "formats/transform/resample.h"
#include "tools/resize/resize_messages.h"
#include "platform/busy_cursor.h"
#include "tools/resize/resize_prompts.h"
#include "tools/widgets/alternating_row_delegate.h"
#include "util/error.h"

namespace vistrel::resize {

namespace {

// The resampler's window half-width the dialog uses for every kernel.
constexpr float kSupport = 3.0f;
// "[" + name + "]" and "N=" + name must fit a presets line.
constexpr int kMaxPresetName = 240;


// The delegate is made a child of the combo box because setItemDelegate does not take ownership;
// this way both are destroyed together.
QComboBox* OwnerDrawnList(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->setItemDelegate(new AlternatingRowDelegate(combo));
  return combo;
}

QLineEdit* SizeEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

// Plain text replacement, so the name may hold any Unicode text.
QString WithName(const char* format, const QString& name) { return QString::fromUtf8(format).replace("%s", name); }

}  // namespace

// The controls must exist before the popup menu, which attaches itself to the edits and group
// boxes, and before the preset names are loaded into their list. The size edits stay empty here;
// they are filled when the dialog is first shown, because the source bitmap is set after
// construction.
TfrmResize::TfrmResize(const std::string& data_folder, ResizePrompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts), presets_(SizePresetsFile::PathInFolder(data_folder)) {
  setObjectName("frmResize");
  setWindowTitle(QString::fromUtf8(msg::kResizeCaption));
  setSizeGripEnabled(true);
  buildControls();
  buildPopupMenu();
  // FormCreate: the preset names, the Mitchell filter.
  try {
    for (const std::string& name : presets_.readNames()) cboPresets_->addItem(QString::fromStdString(name));
  } catch (const std::exception& e) {
    reportError(e);
  }
  // Qt selects the first item added to an empty combo box. Clearing the selection keeps the dialog
  // from showing a preset that has not been applied.
  cboPresets_->setCurrentIndex(-1);
  // The enum value is used as a row number, so the rows must follow the order of ResampleFilter.
  // The OK handler casts the other way.
  TypeCombo_->setCurrentIndex(static_cast<int>(ResampleFilter::Mitchell));
}

void TfrmResize::buildControls() {
  auto* layout = new QVBoxLayout(this);

  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("ToolBar1");
  cboPresets_ = OwnerDrawnList(toolbar, "cboPresets");
  cboPresets_->setMinimumContentsLength(16);
  toolbar->addWidget(cboPresets_);
  auto tool = [&](const char* name, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(toolbar);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(style()->standardIcon(icon));
    // Skips the three letters "btn", so "btnAdd" gets the accessible name "Add".
    b->setAccessibleName(QString::fromLatin1(name + 3));
    toolbar->addWidget(b);
    return b;
  };
  btnAdd_ = tool("btnAdd", QStyle::SP_FileDialogNewFolder);
  btnDelete_ = tool("btnDelete", QStyle::SP_TrashIcon);
  btnSave_ = tool("btnSave", QStyle::SP_DialogSaveButton);
  layout->addWidget(toolbar);

  auto* top = new QHBoxLayout;
  rdoType_ = new QGroupBox("&Type", this);
  rdoType_->setObjectName("rdoType");
  typeButtons_ = new QButtonGroup(rdoType_);
  auto* type_layout = new QVBoxLayout(rdoType_);
  const char* type_captions[] = {"Pixel", "Percent"};
  for (int i = 0; i < 2; ++i) {
    auto* r = new QRadioButton(type_captions[i], rdoType_);
    r->setObjectName(QString("rdoType%1").arg(i));
    // The button's id is its position, 0 for Pixel and 1 for Percent. applyTypeSelection and the
    // preset's type field use the same numbers.
    typeButtons_->addButton(r, i);
    type_layout->addWidget(r);
  }
  // setChecked does not emit idClicked, and that signal is not connected yet, so the percent group
  // is disabled by hand further down to match this choice.
  typeButtons_->button(0)->setChecked(true);
  top->addWidget(rdoType_);

  auto* filter_group = new QGroupBox("Resize type", this);
  filter_group->setObjectName("GroupBox1");
  TypeCombo_ = OwnerDrawnList(filter_group, "TypeCombo");
  // Rows are added in table order, since the row index later serves as the filter number in
  // presets and in the resampling call.
  for (const FilterKernel& k : FilterTable()) TypeCombo_->addItem(QString::fromLatin1(k.name));
  (new QVBoxLayout(filter_group))->addWidget(TypeCombo_);
  top->addWidget(filter_group);
  layout->addLayout(top);

  pixelGroup_ = new QGroupBox("Pixel Sizing", this);
  pixelGroup_->setObjectName("GBPix");
  auto* pixel_layout = new QGridLayout(pixelGroup_);
  ActWidEdit_ = SizeEdit(pixelGroup_, "ActWidEdit");
  ActHeiEdit_ = SizeEdit(pixelGroup_, "ActHeiEdit");
  pixel_layout->addWidget(new QLabel("Width", pixelGroup_), 0, 0);
  pixel_layout->addWidget(new QLabel("X", pixelGroup_), 0, 1);
  pixel_layout->addWidget(new QLabel("Height", pixelGroup_), 0, 2);
  pixel_layout->addWidget(ActWidEdit_, 1, 0);
  pixel_layout->addWidget(ActHeiEdit_, 1, 2);
  RatioCheckBox_ = new QCheckBox("Maintain aspect ratio of", pixelGroup_);
  RatioCheckBox_->setObjectName("RatioCheckBox");
  RatioCheckBox_->setChecked(true);
  RatioEdit_ = SizeEdit(pixelGroup_, "RatioEdit");
  auto* ratio_row = new QHBoxLayout;
  ratio_row->addWidget(RatioCheckBox_);
  ratio_row->addWidget(RatioEdit_);
  ratio_row->addWidget(new QLabel("to 1", pixelGroup_));
  pixel_layout->addLayout(ratio_row, 2, 0, 1, 3);
  layout->addWidget(pixelGroup_);

  percentGroup_ = new QGroupBox("Percentage Sizing", this);
  percentGroup_->setObjectName("GBPer");
  auto* percent_layout = new QGridLayout(percentGroup_);
  ActHPercEdit_ = SizeEdit(percentGroup_, "ActHPercEdit");
  ActVPercEdit_ = SizeEdit(percentGroup_, "ActVPercEdit");
  percent_layout->addWidget(new QLabel("Width", percentGroup_), 0, 0);
  percent_layout->addWidget(new QLabel("X", percentGroup_), 0, 1);
  percent_layout->addWidget(new QLabel("Height", percentGroup_), 0, 2);
  percent_layout->addWidget(ActHPercEdit_, 1, 0);
  percent_layout->addWidget(ActVPercEdit_, 1, 2);
  SynchronCheck_ = new QCheckBox("Synchronize", percentGroup_);
  SynchronCheck_->setObjectName("SynchronCheck");
  SynchronCheck_->setChecked(true);
  // The box is hidden but still in use: the percent handlers pass its checked state on, so both
  // percents are handled as synchronized.
  SynchronCheck_->setVisible(false);
  percent_layout->addWidget(SynchronCheck_, 2, 0);
  percentGroup_->setEnabled(false);
  layout->addWidget(percentGroup_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  SpeedButton1_ = new QPushButton("&OK", this);
  SpeedButton1_->setObjectName("SpeedButton1");
  SpeedButton2_ = new QPushButton("&Cancel", this);
  SpeedButton2_->setObjectName("SpeedButton2");
  // With autoDefault off for both buttons, pressing Enter in an edit does not trigger OK or
  // Cancel.
  SpeedButton1_->setAutoDefault(false);
  SpeedButton2_->setAutoDefault(false);
  buttons->addWidget(SpeedButton1_);
  buttons->addWidget(SpeedButton2_);
  layout->addLayout(buttons);

  // The dialog watches the edits' key releases instead of textChanged, so the texts that ShowSizes
  // sets do not call the handlers again.
  for (QLineEdit* edit : {ActWidEdit_, ActHeiEdit_, ActHPercEdit_, ActVPercEdit_, RatioEdit_})
    edit->installEventFilter(this);
  connect(typeButtons_, &QButtonGroup::idClicked, this, [this](int) { rdoTypeClick(); });
  // activated comes from a user's choice, not from setCurrentIndex, so the selection changes made
  // in code load no preset. It also comes when the same entry is picked again, which reloads that
  // preset.
  connect(cboPresets_, &QComboBox::activated, this, [this](int) { cboPresetsClick(); });
  connect(btnAdd_, &QToolButton::clicked, this, [this] { btnAddClick(); });
  connect(btnDelete_, &QToolButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnSave_, &QToolButton::clicked, this, [this] { btnSaveClick(); });
  connect(SpeedButton1_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(SpeedButton2_, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
}

// Builds one menu of ready-made sizes and shares it among the window, the group boxes and the
// edits. Headings are disabled actions, so they can be read but not chosen. This must run after
// buildControls, whose widgets it uses.
void TfrmResize::buildPopupMenu() {
  popup_menu_ = new QMenu(this);
  popup_menu_->setObjectName("PopupMenu1");
  auto heading = [this](const char* text) {
    QAction* a = popup_menu_->addAction(QString::fromLatin1(text));
    a->setEnabled(false);
    popup_menu_->addSeparator();
  };
  heading("Screen Sizes");
  for (const ScreenSize& s : kScreenSizes) {
    // The second heading goes in just before the entry with this tag, so the table must list the
    // screen sizes first and the other sizes from that tag on.
    if (s.tag == kFirstOtherSizeTag) {
      popup_menu_->addSeparator();
      heading("Other Sizes");
    }
    QAction* a = popup_menu_->addAction(QString::fromLatin1(s.caption));
    a->setData(s.tag);
    // The tag is copied into the lambda, so the action does not depend on the loop variable later.
    connect(a, &QAction::triggered, this, [this, tag = s.tag] { N1024x7681Click(tag); });
  }
  // The menu belongs to the window, the group boxes and every edit.
  QList<QWidget*> owners = {this, rdoType_, pixelGroup_, percentGroup_, ActWidEdit_, ActHeiEdit_,
                            RatioEdit_, ActHPercEdit_, ActVPercEdit_};
  // The filter group has no member of its own and is found by its object name; renaming it would
  // silently leave it without the menu.
  if (QWidget* filter_group = findChild<QWidget*>("GroupBox1")) owners.push_back(filter_group);
  for (QWidget* w : owners) {
    // This policy replaces a widget's built-in context menu, so the edits show the size menu
    // instead of Qt's cut and paste entries.
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the position in the coordinates of the clicked widget, which is why each
    // connection captures its own w for the mapping to screen coordinates.
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& pos) { popup_menu_->popup(w->mapToGlobal(pos)); });
  }
}

// The ratio functions take a single char, so a separator that is longer or not ASCII falls back to
// a point. A locale with "," gives ',', while one with the Arabic separator U+066B gives '.'.
char TfrmResize::decimalSeparator() const {
  const QString point = locale().decimalPoint();
  return point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode()) : '.';
}

int TfrmResize::filterIndex() const { return TypeCombo_->currentIndex(); }

void TfrmResize::report(const QString& text) { prompts_.showMessage(this, text); }

void TfrmResize::reportError(const std::exception& error) { report(QString::fromUtf8(error.what())); }

void TfrmResize::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window can receive more than one show event. The flag limits the setup to the first, so a
  // later one does not reset sizes the user has entered.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TfrmResize::FormShow() {
  // The zero timer runs reject only once the event loop is active, after this show event has
  // returned.
  if (source_bitmap_.empty()) {
    // Nothing to resize (no picture, or one without size): close at once, changing nothing.
    QTimer::singleShot(0, this, [this] { reject(); });
    return;
  }
  // The source is brought to 24 bits once, before any resampling, so ResampleBitmap gets the same
  // pixel format whatever the picture had.
  if (source_bitmap_.format() != PixelFormat::k24) source_bitmap_ = source_bitmap_.toRgb24();
  values_ = InitialValues(source_bitmap_.width(), source_bitmap_.height());
  if (const QScreen* screen = this->screen()) {
    QRect frame = geometry();
    // availableGeometry leaves out taskbars and docks, so the dialog is centred in the usable part
    // of the screen.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  ShowSizes();
}

// Rewrites all five edits from values_, including the one being typed in, so they always show one
// consistent set. setText also moves the cursor to the end of each edit.
void TfrmResize::ShowSizes() {
  ActHPercEdit_->setText(QString::number(values_.width_percent));
  ActVPercEdit_->setText(QString::number(values_.height_percent));
  ActWidEdit_->setText(QString::number(values_.new_width));
  ActHeiEdit_->setText(QString::number(values_.new_height));
  RatioEdit_->setText(QString::fromStdString(FormatRatio(values_.aspect_ratio, decimalSeparator())));
}

// By the time a key is released its press has already changed the text, so the handlers read the
// new content. Every key counts, including arrows and Tab. The event is then passed on, so the
// edit still handles it as usual.
bool TfrmResize::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyRelease) {
    if (watched == ActWidEdit_) ActWidEditKeyUp();
    else if (watched == ActHeiEdit_) ActHeiEditKeyUp();
    else if (watched == ActHPercEdit_) ActHPercEditKeyUp();
    else if (watched == ActVPercEdit_) ActVPercEditKeyUp();
    else if (watched == RatioEdit_) RatioEditKeyUp();
  }
  return QDialog::eventFilter(watched, event);
}

// Each key-release handler computes new values from a copy; on an error the message is shown
// and the values (and the edits) stay as they were.
void TfrmResize::ActWidEditKeyUp() {
  try {
    // An empty result means there is nothing to apply: values_ stays, and ShowSizes is not called,
    // so the text in the edit is left alone while the user goes on typing.
    if (auto v = WidthTyped(values_, ActWidEdit_->text().toStdString(), RatioCheckBox_->isChecked())) {
      values_ = *v;
      ShowSizes();
    }
  } catch (const std::exception& e) {
    reportError(e);
  }
}

// Same path as for the width, with the height as the leading value.
void TfrmResize::ActHeiEditKeyUp() {
  try {
    if (auto v = HeightTyped(values_, ActHeiEdit_->text().toStdString(), RatioCheckBox_->isChecked())) {
      values_ = *v;
      ShowSizes();
    }
  } catch (const std::exception& e) {
    reportError(e);
  }
}

void TfrmResize::ActHPercEditKeyUp() {
  try {
    // Here the hidden Synchronize box plays the part that the ratio box plays for the pixel edits.
    if (auto v = WidthPercentTyped(values_, ActHPercEdit_->text().toStdString(), SynchronCheck_->isChecked())) {
      values_ = *v;
      ShowSizes();
    }
  } catch (const std::exception& e) {
    reportError(e);
  }
}

void TfrmResize::ActVPercEditKeyUp() {
  try {
    if (auto v = HeightPercentTyped(values_, ActVPercEdit_->text().toStdString(), SynchronCheck_->isChecked())) {
      values_ = *v;
      ShowSizes();
    }
  } catch (const std::exception& e) {
    reportError(e);
  }
}

void TfrmResize::RatioEditKeyUp() {
  try {
    // Unlike the other handlers this one has no "nothing to apply" result, so each key release
    // that parses rewrites the edits. The separator must be the one ShowSizes formats with, or the
    // dialog could not read back its own text.
    values_ = RatioTyped(values_, RatioEdit_->text().toStdString(), decimalSeparator());
    ShowSizes();
  } catch (const std::exception& e) {
    reportError(e);
  }
}

// A fixed size has its own proportions, so the ratio box is cleared first; width and height edits
// typed afterwards then no longer ask for the picture's ratio to be kept.
void TfrmResize::N1024x7681Click(int tag) {
  RatioCheckBox_->setChecked(false);
  values_ = ScreenSizePicked(values_, tag);
  ShowSizes();
}

void TfrmResize::rdoTypeClick() { applyTypeSelection(typeButtons_->checkedId()); }

// Enables the group that belongs to the index and disables the other. An index other than 0 or 1,
// such as the -1 of a button group with nothing checked, disables both.
void TfrmResize::applyTypeSelection(int index) {
  pixelGroup_->setEnabled(index == 0);
  percentGroup_->setEnabled(index == 1);
}

// The size comes from values_, not from the edits, so text that was rejected with a message never
// reaches a preset. Percents and the ratio number are not part of a preset.
SizePreset TfrmResize::currentPreset() const {
  SizePreset p;
  p.pixel_group_enabled = pixelGroup_->isEnabled();
  p.percent_group_enabled = percentGroup_->isEnabled();
  p.width = values_.new_width;
  p.height = values_.new_height;
  p.filter = TypeCombo_->currentIndex();
  p.keep_ratio = RatioCheckBox_->isChecked();
  p.type = typeButtons_->checkedId();
  return p;
}

void TfrmResize::cboPresetsClick() {
  const int index = cboPresets_->currentIndex();
  if (index < 0) return;
  const QString name = cboPresets_->itemText(index);
  SizePreset p;
  // Reading and checking finish before any control is touched, so a refused preset leaves the
  // dialog exactly as it was.
  try {
    p = presets_.readPreset(name.toStdString());
  } catch (const std::exception& e) {
    reportError(e);
    return;
  }
  // A preset that would hand the resampler no filter or an empty size is refused whole.
  if (p.filter < 0 || p.filter >= kResampleFilterCount) {
    report(WithName(msg::kPresetBadFilter, name).replace("%d", QString::number(p.filter)));
    return;
  }
  // A listed name without a section in the file is stopped here: its missing keys read as width 0
  // and height 0, while the default filter 6 passes the check above.
  if (p.width < 1 || p.height < 1) {
    report(WithName(msg::kPresetSizeBelowOne, name));
    return;
  }
  pixelGroup_->setEnabled(p.pixel_group_enabled);
  percentGroup_->setEnabled(p.percent_group_enabled);
  // Only the pixel size is replaced; the percents and the ratio in values_ keep their earlier
  // numbers.
  values_.new_width = p.width;
  values_.new_height = p.height;
  TypeCombo_->setCurrentIndex(p.filter);
  RatioCheckBox_->setChecked(p.keep_ratio);
  // Checking a button in code emits no idClicked, so the groups are switched by hand, overriding
  // the two flags set above. With Pixel selected, a preset of type 1 ends with the percent group
  // enabled and the pixel group disabled, whatever its flags say. Other type numbers keep the
  // current button.
  if ((p.type == 0 || p.type == 1) && p.type != typeButtons_->checkedId()) {
    typeButtons_->button(p.type)->setChecked(true);
    applyTypeSelection(p.type);
  }
  ShowSizes();
}

void TfrmResize::btnAddClick() {
  const std::optional<QString> answer = prompts_.askText(this, QString::fromUtf8(msg::kPresetInputTitle),
                                                         QString::fromUtf8(msg::kPresetInputPrompt), QString());
  if (!answer) return;
  // Blanks around a name would not survive the file, which trims them.
  const QString name = answer->trimmed();
  if (name.isEmpty()) return;
  // Presets and the name list share one file, so a preset with this name would write its keys into
  // the list's own section.
  if (name.compare(QString::fromLatin1(kPresetListSection), Qt::CaseInsensitive) == 0) {
    report(WithName(msg::kPresetNameReserved, name));
    return;
  }
  // The length is measured in UTF-8 bytes, as stored: 120 two-byte letters just fit. At 240 bytes
  // the section line takes 242, and a list line with a five-digit position 246, both below the 255
  // a line may have. A line break inside the name would split the line.
  if (name.toUtf8().size() > kMaxPresetName || name.contains('\n') || name.contains('\r')) {
    report(QString::fromUtf8(msg::kPresetNameTooLong).replace("%d", QString::number(kMaxPresetName)));
    return;
  }
  // Adding to an empty combo box would select the new entry, so the earlier index, possibly -1, is
  // put back.
  const int selected = cboPresets_->currentIndex();
  cboPresets_->addItem(name);
  cboPresets_->setCurrentIndex(selected);  // the new entry is not selected
  try {
    // Only the preset's section is written now; its name enters the stored list when the dialog
    // closes.
    presets_.writePreset(name.toStdString(), currentPreset());
  } catch (const std::exception& e) {
    reportError(e);
  }
}

// Overwrites the selected preset with the current settings, and does nothing when no preset is
// selected. The name list is unchanged, so it needs no update.
void TfrmResize::btnSaveClick() {
  const int index = cboPresets_->currentIndex();
  if (index < 0) return;
  try {
    presets_.writePreset(cboPresets_->itemText(index).toStdString(), currentPreset());
  } catch (const std::exception& e) {
    reportError(e);
  }
}

void TfrmResize::btnDeleteClick() {
  const int index = cboPresets_->currentIndex();
  if (index < 0) return;
  // The name must be taken before the item is removed, since the index then refers to another
  // entry or to none.
  const std::string name = cboPresets_->itemText(index).toStdString();
  cboPresets_->removeItem(index);
  // Qt moves the selection to a neighbour after a removal. Clearing it means a second click on
  // Delete does not erase the next preset.
  cboPresets_->setCurrentIndex(-1);
  try {
    presets_.erasePreset(name);
  } catch (const std::exception& e) {
    reportError(e);
  }
}

// Stores the names in the order of the combo box, which completes what the Add and Delete buttons
// began. An unchanged list leaves the file untouched.
void TfrmResize::FormClose() {
  std::vector<std::string> names;
  for (int i = 0; i < cboPresets_->count(); ++i) names.push_back(cboPresets_->itemText(i).toStdString());
  try {
    presets_.writeNames(names);
  } catch (const std::exception& e) {
    reportError(e);
  }
}

// OK, Cancel, Escape and the window's close button all end up here, so the name list is stored
// even when the resize is cancelled. It is stored before the base call hides the dialog, so an
// error message still has a visible parent.
void TfrmResize::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TfrmResize::BitBtn1Click() {
  if (values_.new_width < 1 || values_.new_height < 1) {
    report(QString::fromUtf8(msg::kSizeBelowOne));
    return;
  }
  try {
    // The cursor object is destroyed on leaving the try block, before the catch block opens its
    // message box.
    BusyCursor busy;
    ResampleBitmap(source_bitmap_, result_bitmap_, values_.new_width, values_.new_height,
                   static_cast<ResampleFilter>(TypeCombo_->currentIndex()), kSupport);
  } catch (const std::exception& e) {
    // After a failure the dialog stays open for another attempt. Since accept is not reached, the
    // caller does not take whatever the result bitmap holds.
    reportError(e);
    return;
  }
  accept();
}

void TfrmResize::SpeedButton2Click() { reject(); }

}  // namespace vistrel::resize
