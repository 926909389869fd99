// Vistrel - picture viewer and organiser.
#include "tools/thumbs/tfrm_thumbs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

#include "picture/bitmap_qimage.h"
#include "platform/form_storage.h"
#include "platform/native_names.h"
#include "tools/thumbs/effect_color_button.h"
#include "tools/thumbs/thumbs_messages.h"
#include "tools/thumbs/thumbs_prompts.h"

namespace vistrel::thumbs {

namespace {

// Runs the thumbnail export dialog: it builds the controls, restores and stores their values, and
// drives one run at a time. btnGoClick collects the controls into a TOptRec, has it checked, and
// calls MakeThumbnails, which reports through RunObserver. The observer pumps the event queue, so
// clicks and close requests arrive while btnGoClick is still on the stack. Handlers that run then
// just set flags: cancel_requested_ is what the observer reports back, and close_requested_ makes
// btnGoClick call done() again after the run. FormShow and FormClose share one settings section,
// and their key names must stay in step.
const QString kSection = QStringLiteral("ThumbCreate");
constexpr int kPreviewSide = 200;


// The buddy receives the focus when a caption's mnemonic is pressed, as with the "&O" of the
// output directory. The parent owns the label.
QLabel* Caption(const char* text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// The dialog's side of a run: the progress bar and the preview follow each file, pending
// events run between files and while a file is being made, and "&Cancel" is heard there.
class TfrmThumbs::RunObserver : public ThumbRunObserver {
 public:
  // The observer keeps a reference, so it must not outlive the dialog; btnGoClick holds it on its
  // stack for the length of one run.
  explicit RunObserver(TfrmThumbs& dialog) : dialog_(dialog) {}
  // The flag can change during a run because processEvents() delivers the Cancel click or the
  // close request that sets it.
  bool cancelled() override { return dialog_.cancel_requested_; }
  void waiting() override { QCoreApplication::processEvents(); }
  void fileDone(const ThumbOutcome& outcome, const Bitmap& preview) override {
    // An empty preview leaves the previous picture in the label.
    if (!preview.empty()) dialog_.showPreview(preview);
    // A file that could not be written stops the run; the bar stays where it was.
    if (outcome.kind != ThumbOutcome::Kind::Failed) dialog_.pbar_->setValue(static_cast<int>(outcome.index) + 1);
    // The signal carries the zero-based index, while the bar shows files finished: after the third
    // file it sends 2 and the bar stands at 3. It is sent for a failed file too.
    emit dialog_.fileShown(static_cast<int>(outcome.index));
    QCoreApplication::processEvents();
  }

 private:
  TfrmThumbs& dialog_;
};

// Both references are kept, so the settings store and the prompts must outlive the dialog.
// buildControls() has to run before the output type is selected, since the control pointers are
// null until then.
TfrmThumbs::TfrmThumbs(SettingsStore& settings, ThumbsPrompts& prompts, QWidget* parent)
    : QDialog(parent), settings_(settings), prompts_(prompts) {
  setObjectName(QStringLiteral("frmThumbs"));
  setWindowTitle(QString::fromUtf8(msg::kThumbsCaption));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  buildControls();
  // FormCreate: the same readers as the viewer, whoever opened the dialog; JPEG output.
  RegisterThumbsFormats();
  cboOutStyle_->setCurrentIndex(0);
}

TfrmThumbs::~TfrmThumbs() = default;

// Qt's parent ownership deletes the widgets, so the member pointers are never deleted here. The
// object names are more than labels: FormClose stores the name of the focused control and FormShow
// looks it up again, so renaming one loses a stored focus.
void TfrmThumbs::buildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed-size dialog
  auto* top = new QHBoxLayout;
  auto* left = new QVBoxLayout;

  txtFolder_ = new QLineEdit(this);
  txtFolder_->setObjectName(QStringLiteral("txtFolder"));
  txtFolder_->setMinimumWidth(260);
  Button1_ = new QPushButton(QStringLiteral("&Browse"), this);
  Button1_->setObjectName(QStringLiteral("Button1"));
  left->addWidget(Caption("&Output Directory", txtFolder_, this));
  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(txtFolder_, 1);
  folder_row->addWidget(Button1_);
  left->addLayout(folder_row);

  rdoStyle_ = new QGroupBox(QStringLiteral("Thumbnail Style"), this);
  rdoStyle_->setObjectName(QStringLiteral("rdoStyle"));
  // Each button's id is its index in kStyleCaptions. The same number goes into TOptRec::Style and
  // into the stored "rdoStyle.ItemIndex", so reordering the captions changes what a stored value
  // selects.
  styleButtons_ = new QButtonGroup(rdoStyle_);
  auto* style_grid = new QGridLayout(rdoStyle_);
  for (int i = 0; i < kStyleCount; ++i) {
    auto* radio = new QRadioButton(QString::fromUtf8(kStyleCaptions[static_cast<std::size_t>(i)]), rdoStyle_);
    radio->setObjectName(QStringLiteral("rdoStyle%1").arg(i));
    styleButtons_->addButton(radio, i);
    // Fills the grid column by column, six to a column: style 7 lands in row 1, column 1.
    style_grid->addWidget(radio, i % 6, i / 6);
  }
  styleButtons_->button(kDefaultStyle)->setChecked(true);
  left->addWidget(rdoStyle_);

  auto* sizes = new QGridLayout;
  auto spin = [this](const char* name) {
    auto* box = new QSpinBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(INT_MIN, INT_MAX);  // the run refuses sizes below 1
    // The range has to be set first; a new QSpinBox stops at 99 and would cut 150 down to that.
    box->setValue(150);
    return box;
  };
  seWidth_ = spin("seWidth");
  seHeight_ = spin("seHeight");
  sizes->addWidget(Caption("Width", seWidth_, this), 0, 0);
  sizes->addWidget(seWidth_, 0, 1);
  sizes->addWidget(Caption("Height", seHeight_, this), 0, 2);
  sizes->addWidget(seHeight_, 0, 3);
  chkProp_ = new QCheckBox(QStringLiteral("Resize Propotional"), this);
  chkProp_->setObjectName(QStringLiteral("chkProp"));
  chkProp_->setChecked(true);
  sizes->addWidget(chkProp_, 1, 0, 1, 4);
  txtPrefix_ = new QLineEdit(QStringLiteral("tn_"), this);
  txtPrefix_->setObjectName(QStringLiteral("txtPrefix"));
  sizes->addWidget(Caption("Filename Prefix", txtPrefix_, this), 2, 0, 1, 2);
  sizes->addWidget(txtPrefix_, 2, 2, 1, 2);
  cboOutStyle_ = new QComboBox(this);
  cboOutStyle_->setObjectName(QStringLiteral("cboOutStyle"));
  // Items are added in table order, so the combo box index that options() passes on as OutType is
  // also the index in kOutputTypes.
  for (const OutputType& type : kOutputTypes) cboOutStyle_->addItem(QString::fromUtf8(type.caption));
  sizes->addWidget(Caption("Output As", cboOutStyle_, this), 3, 0, 1, 2);
  sizes->addWidget(cboOutStyle_, 3, 2, 1, 2);
  left->addLayout(sizes);

  btnColor_ = new EffectColorButton(QStringLiteral("Effect Color"), prompts_, this);
  btnColor_->setObjectName(QStringLiteral("btnColor"));
  left->addWidget(btnColor_);

  auto* buttons = new QHBoxLayout;
  btnGo_ = new QPushButton(QStringLiteral("&Create thumbnails using options now"), this);
  btnGo_->setObjectName(QStringLiteral("btnGo"));
  btnCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  btnCancel_->setEnabled(false);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
  // would then press one of them.
  for (QPushButton* b : {Button1_, btnGo_, btnCancel_}) b->setAutoDefault(false);
  buttons->addWidget(btnGo_, 1);
  buttons->addWidget(btnCancel_);
  left->addLayout(buttons);
  left->addStretch();
  top->addLayout(left);

  imgThumbs_ = new QLabel(this);
  imgThumbs_->setObjectName(QStringLiteral("imgThumbs"));
  imgThumbs_->setFixedSize(kPreviewSide, kPreviewSide);
  imgThumbs_->setAlignment(Qt::AlignCenter);
  // Without this the label does not paint its Window colour, and the white set below would not
  // show.
  imgThumbs_->setAutoFillBackground(true);
  QPalette white = imgThumbs_->palette();
  white.setColor(QPalette::Window, Qt::white);
  imgThumbs_->setPalette(white);
  top->addWidget(imgThumbs_, 0, Qt::AlignTop);
  layout->addLayout(top);

  pbar_ = new QProgressBar(this);
  pbar_->setObjectName(QStringLiteral("pbar"));
  // A range of 0 to 0 would turn the bar into a moving busy indicator, so the idle bar uses 0 to
  // 1.
  pbar_->setRange(0, 1);
  pbar_->setValue(0);
  pbar_->setTextVisible(true);
  pbar_->setFormat(QStringLiteral("%p%"));
  pbar_->setAlignment(Qt::AlignCenter);
  pbar_->setStyleSheet(QStringLiteral(
      "QProgressBar { border: 1px solid gray; background: white; color: black; }"
      "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 navy, stop:1 white); }"));
  layout->addWidget(pbar_);

  connect(Button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(btnGo_, &QPushButton::clicked, this, [this] { btnGoClick(); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfrmThumbs::presetFolder(const QString& folder) { txtFolder_->setText(folder); }

// Takes the values as they stand; btnGoClick has OptionsProblem judge them. Files is left empty
// here and is filled by btnGoClick after that check.
TOptRec TfrmThumbs::options() const {
  TOptRec o;
  o.OutDir = NativePath(txtFolder_->text());
  o.Prefix = NativePath(txtPrefix_->text());
  o.Proportional = chkProp_->isChecked();
  o.Style = styleButtons_->checkedId();  // -1 when none is checked: no effect
  o.OutType = cboOutStyle_->currentIndex();
  o.Width = seWidth_->value();
  o.Height = seHeight_->value();
  o.EffectColor = btnColor_->color();
  return o;
}

void TfrmThumbs::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Later show events, such as those after hiding the dialog, must not overwrite what the user has
  // entered since.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

// Each control's present value is passed along as the fallback, so the defaults from
// buildControls() and the preset folder must be in place before the first show.
void TfrmThumbs::FormShow() {
  FormStorage storage(settings_, kSection);
  if (const auto placement = storage.readPlacement()) {
    // Only the position is restored, since the layout fixes the size. setGeometry() excludes the
    // window frame just as the geometry() stored by FormClose does; move() would count the frame
    // and shift the dialog.
    setGeometry(QRect(placement->topLeft(), size()));
  } else if (QWidget* owner = parentWidget()) {
    QRect frame = frameGeometry();
    // move() positions the frame, so the centring is worked out on the frame rectangle, against
    // the top-level window that holds the parent.
    frame.moveCenter(owner->window()->frameGeometry().center());
    move(frame.topLeft());
  }
  // The type is stored by caption. A caption that is no longer in the list gives -1 and leaves the
  // selection alone.
  const int type = cboOutStyle_->findText(storage.readString(QStringLiteral("cboOutStyle.Text"), cboOutStyle_->currentText()));
  if (type >= 0) cboOutStyle_->setCurrentIndex(type);
  chkProp_->setChecked(storage.readBool(QStringLiteral("chkProp.Checked"), chkProp_->isChecked()));
  browse_folder_ = storage.readString(QStringLiteral("dlgBrowse.Folder"), browse_folder_);
  const int style = storage.readInt(QStringLiteral("rdoStyle.ItemIndex"), styleButtons_->checkedId());
  // An id without a button means no style: FormClose stores -1 when nothing is checked, and
  // button(-1) is null.
  if (QAbstractButton* radio = styleButtons_->button(style)) {
    radio->setChecked(true);
  } else if (QAbstractButton* checked = styleButtons_->checkedButton()) {
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for that
    // one step.
    styleButtons_->setExclusive(false);
    checked->setChecked(false);
    styleButtons_->setExclusive(true);
  }
  seHeight_->setValue(storage.readInt(QStringLiteral("seHeight.Value"), seHeight_->value()));
  seWidth_->setValue(storage.readInt(QStringLiteral("seWidth.Value"), seWidth_->value()));
  txtFolder_->setText(storage.readString(QStringLiteral("txtFolder.Text"), txtFolder_->text()));
  txtPrefix_->setText(storage.readString(QStringLiteral("txtPrefix.Text"), txtPrefix_->text()));
  const QString active = storage.readString(QStringLiteral("ActiveControl"), QString());
  if (QWidget* control = active.isEmpty() ? nullptr : findChild<QWidget*>(active)) control->setFocus();
}

// Called from done() whatever the result, so cancelling the dialog stores its values as well.
void TfrmThumbs::FormClose() {
  FormStorage storage(settings_, kSection);
  storage.writePlacement(geometry());
  QWidget* focus = focusWidget();
  storage.writeString(QStringLiteral("ActiveControl"), focus && focus != this ? focus->objectName() : QString());
  storage.writeString(QStringLiteral("cboOutStyle.Text"), cboOutStyle_->currentText());
  storage.writeBool(QStringLiteral("chkProp.Checked"), chkProp_->isChecked());
  storage.writeString(QStringLiteral("dlgBrowse.Folder"), browse_folder_);
  storage.writeInt(QStringLiteral("rdoStyle.ItemIndex"), styleButtons_->checkedId());
  storage.writeInt(QStringLiteral("seHeight.Value"), seHeight_->value());
  storage.writeInt(QStringLiteral("seWidth.Value"), seWidth_->value());
  storage.writeString(QStringLiteral("txtFolder.Text"), txtFolder_->text());
  storage.writeString(QStringLiteral("txtPrefix.Text"), txtPrefix_->text());
  storage.sync();
}

// accept(), reject(), Escape and the window's close button all end up here. During a run the
// dialog must stay alive, because btnGoClick and its observer are still using it.
void TfrmThumbs::done(int result) {
  if (running_) {
    // Closing during a run cancels it; the dialog closes once the run has stopped.
    cancel_requested_ = true;
    close_requested_ = true;
    close_result_ = result;
    return;
  }
  // The focus and the geometry are read while the dialog is still open, before the base class
  // hides it.
  FormClose();
  QDialog::done(result);
}

// The chooser is given the folder in the text field; browse_folder_ carries the last choice into
// the settings. An empty answer changes neither.
void TfrmThumbs::Button1Click() {
  const QString chosen = prompts_.chooseFolder(this, txtFolder_->text());
  if (chosen.isEmpty()) return;
  browse_folder_ = chosen;
  txtFolder_->setText(chosen);
}

// Asks the run to stop but, unlike done(), leaves the dialog open afterwards.
void TfrmThumbs::btnCancelClick() {
  if (running_) cancel_requested_ = true;
}

// Locks the inputs and enables Cancel, or the reverse. btnGoClick has to reach the call with false
// even when the run throws, or the dialog would stay locked and done() would keep postponing the
// close.
void TfrmThumbs::setRunning(bool running) {
  running_ = running;
  for (QWidget* w : std::initializer_list<QWidget*>{txtFolder_, Button1_, rdoStyle_, seWidth_, seHeight_, chkProp_,
                                                    txtPrefix_, cboOutStyle_, btnColor_, btnGo_})
    w->setEnabled(!running);
  btnCancel_->setEnabled(running);
}

void TfrmThumbs::showPreview(const Bitmap& picture) {
  // copy() duplicates the pixels, so the pixmap does not depend on a bitmap that belongs to the
  // caller.
  imgThumbs_->setPixmap(QPixmap::fromImage(BitmapImageView(picture).copy()));
}

void TfrmThumbs::btnGoClick() {
  // Events are handled inside MakeThumbnails, so a second call could otherwise start a run within
  // the run.
  if (running_) return;
  TOptRec o = options();
  if (const auto problem = OptionsProblem(o)) {
    prompts_.showMessage(this, QString::fromStdString(*problem));
    return;
  }
  // The run works on a copy of the list taken now.
  for (const QString& file : file_list_) o.Files.push_back(NativePath(file));
  const int count = static_cast<int>(o.Files.size());
  // The preview size goes into a copy, leaving run_settings_ as the caller set it.
  RunSettings settings = run_settings_;
  settings.preview_width = imgThumbs_->contentsRect().width();
  settings.preview_height = imgThumbs_->contentsRect().height();

  // Requests left from an earlier run are cleared before the new one starts; a stale cancel would
  // stop it at once.
  cancel_requested_ = false;
  close_requested_ = false;
  // With an empty list the maximum stays 1, which avoids the busy indicator.
  pbar_->setRange(0, std::max(count, 1));
  pbar_->setValue(0);
  setRunning(true);
  RunObserver observer(*this);
  ThumbRunResult result;
  try {
    result = MakeThumbnails(o, observer, settings);
  } catch (const std::exception& e) {
    result.failed = true;
    // reportRun reads the last outcome of a failed run, so the exception's text is supplied as
    // one. The assignment above did not happen, which makes this the sole entry.
    result.outcomes.push_back({ThumbOutcome::Kind::Failed, 0, {}, {}, e.what()});
  }
  // running_ must be false before done() is called below, or the close would be postponed again
  // with nothing left to carry it out.
  setRunning(false);
  reportRun(result, count);
  if (close_requested_) done(close_result_);
}

// A failed result must hold at least one outcome, the last being the failure. Notices are
// collected in either case, so a failed run can show two messages.
void TfrmThumbs::reportRun(const ThumbRunResult& result, int file_count) {
  if (result.failed) {
    // The bar and the preview stay as they were at the file that failed.
    prompts_.showMessage(this, QString::fromStdString(result.outcomes.back().detail));
  } else {
    pbar_->setValue(0);
    imgThumbs_->clear();
  }
  QStringList notices;
  for (const ThumbOutcome& o : result.outcomes) {
    // The strings are passed in one arg() call, so a "%1" inside a file name is not taken for a
    // marker. `detail` is plain text for a skipped file but a path for a replaced one.
    if (o.kind == ThumbOutcome::Kind::Skipped)
      notices << QString::fromUtf8(msg::kThumbSkipped).arg(NameFromNative(o.input), QString::fromStdString(o.detail));
    else if (o.kind == ThumbOutcome::Kind::ReplacedEarlier)
      notices << QString::fromUtf8(msg::kThumbReplacedEarlier).arg(NameFromNative(o.input), NameFromNative(o.detail), NameFromNative(o.output));
  }
  // The joined notices go in last, so no later arg() can replace a marker-like part of a file
  // name.
  if (!notices.isEmpty())
    prompts_.showMessage(this, QString::fromUtf8(msg::kThumbRunNotices)
                                   .arg(static_cast<qulonglong>(result.written()))
                                   .arg(file_count)
                                   .arg(notices.join(QLatin1Char('\n'))));
}

}  // namespace vistrel::thumbs
