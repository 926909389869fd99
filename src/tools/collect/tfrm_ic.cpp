// Vistrel - picture viewer and organiser.
#include "tools/collect/tfrm_ic.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "platform/form_storage.h"
#include "platform/native_names.h"
#include "platform/trash.h"
#include "tools/collect/collect_messages.h"
#include "tools/collect/collect_prompts.h"

namespace vistrel::collect {

namespace {

// Lets the user pick CSV catalogues, a root folder and move or copy, then runs CollectFromCsv on
// one catalogue after another and lists the outcome in a table. The first showEvent restores the
// stored choices and done() stores them again. The loop sits inside btnGoClick, and each run
// reports through Observer, whose processEvents lets clicks in. The cancel and close handlers can
// therefore run nested within btnGoClick, where they just set flags for the run and the loop to
// read. chosen_files_ is the list that "&Go" works through; the hidden lbStor_ carries it to and
// from the settings.
const QString kSection = QStringLiteral("ICMan");


// Progress bars fill from navy to white and show their percentage.
QProgressBar* GradientBar(QWidget* parent, const char* name) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  // 0 of 1 shows as 0% until a run sets the real maximum.
  bar->setRange(0, 1);
  bar->setValue(0);
  bar->setTextVisible(true);
  bar->setFormat(QStringLiteral("%p%"));
  bar->setAlignment(Qt::AlignCenter);
  bar->setStyleSheet(QStringLiteral(
      "QProgressBar { border: 1px solid gray; text-align: center; }"
      "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 navy, stop:1 white); }"));
  return bar;
}

// A range of 0..0 would make Qt show a busy bar instead of a position.
void SetMaximum(QProgressBar* bar, int maximum) { bar->setMaximum(std::max(maximum, 1)); }
// QProgressBar ignores a value outside its range and would keep the old position, so the value is
// clamped: with a maximum of 4, position 6 shows as 4. The maximum has to be set first.
void SetPosition(QProgressBar* bar, int position) { bar->setValue(std::clamp(position, 0, bar->maximum())); }

}  // namespace

// A single name stays unquoted even if it contains blanks, because FileFieldNames splits a text
// only when it begins with a quote. An empty list gives an empty text.
QString FileFieldText(const QStringList& names) {
  if (names.size() == 1) return names.first();
  QStringList quoted;
  for (const QString& n : names) quoted << QLatin1Char('"') + n + QLatin1Char('"');
  return quoted.join(QLatin1Char(' '));
}

// The first character decides the reading. Without a leading quote the whole trimmed text is one
// name, blanks included. With one, only closed pairs count: "a.csv" "b.csv gives just a.csv, and
// an empty pair is dropped.
QStringList FileFieldNames(const QString& text) {
  const QString trimmed = text.trimmed();
  if (!trimmed.startsWith(QLatin1Char('"'))) return trimmed.isEmpty() ? QStringList() : QStringList{trimmed};
  QStringList names;
  static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
  for (auto it = quoted.globalMatch(trimmed); it.hasNext();) {
    const QString name = it.next().captured(1);
    if (!name.isEmpty()) names << name;
  }
  return names;
}

// The run's view of the dialog.
class TfrmIC::Observer : public CollectObserver {
 public:
  // Keeps a reference, so the dialog must outlive it; btnGoClick holds the observer on its stack.
  explicit Observer(TfrmIC& dialog) : d_(dialog) {}
  void setTitle(const std::string& title) override { d_.setWindowTitle(QString::fromStdString(title)); }
  void setProgressMaximum(int maximum) override { SetMaximum(d_.pbar_, maximum); }
  void setProgress(int position) override { SetPosition(d_.pbar_, position); }
  int rowCount() const override { return d_.lvFiles_->rowCount(); }
  void clearRows() override { d_.lvFiles_->setRowCount(0); }
  void addRow(const ReportRow& row) override {
    QTableWidget* list = d_.lvFiles_;
    const int r = list->rowCount();
    list->insertRow(r);
    // The order must match the header labels set in buildControls; lvFilesDblClick also relies on
    // the destination being column 2.
    const QString texts[] = {QString::fromStdString(row.type), NameFromNative(row.source), NameFromNative(row.destination),
                             QString::fromStdString(row.status)};
    // The table takes ownership of the items and deletes them when the rows are cleared.
    for (int c = 0; c < 4; ++c) list->setItem(r, c, new QTableWidgetItem(texts[c]));
  }
  void runStarted() override {
    d_.running_ = true;
    // Resetting the flag for each run makes "&Cancel" stop one catalogue and not the rest. After a
    // cancel in the first of three, the second starts with the flag false again, unless a close
    // was asked for.
    d_.stop_requested_ = d_.close_requested_;  // a close asked for stops every catalogue
  }
  // Delivers clicks while btnGoClick is still on the stack. Without it neither "&Cancel" nor
  // closing could take effect before the run ends.
  void processEvents() override { QApplication::processEvents(); }
  bool stopRequested() const override { return d_.stop_requested_; }
  void runFinished() override { d_.running_ = false; }

 private:
  TfrmIC& d_;
};

TfrmIC::TfrmIC(QStringList file_list, Services services, QWidget* parent)
    : QDialog(parent), file_list_(std::move(file_list)), services_(std::move(services)) {
  setObjectName(QStringLiteral("frmIC"));
  setWindowTitle(QString::fromLatin1(msg::kCaption));
  buildControls();
  resize(640, 440);
}

TfrmIC::~TfrmIC() = default;

// All controls are parented to the dialog, directly or through the group box, so Qt deletes them
// with it. Their object names are also data: FormClose stores the name of the focused control and
// the restore looks it up, so renaming one loses a stored focus.
void TfrmIC::buildControls() {
  auto* layout = new QVBoxLayout(this);
  auto* fields = new QGridLayout;
  // Edit and button are taken by reference to pointer, so each call fills two members. The
  // button's object name is derived from the edit's, as in "feCSVButton".
  auto field = [&](int row, const char* caption, const char* name, QLineEdit*& edit, QToolButton*& button) {
    edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
    button->setText(QStringLiteral("..."));
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    label->setBuddy(edit);
    fields->addWidget(label, row, 0);
    fields->addWidget(edit, row, 1);
    fields->addWidget(button, row, 2);
  };
  field(0, "CSV &File", "feCSV", feCSV_, feCSVButton_);
  field(1, "Root &Directory", "deRoot", deRoot_, deRootButton_);
  layout->addLayout(fields);

  auto* options_row = new QHBoxLayout;
  auto* rdoOpts = new QGroupBox(QStringLiteral("&Options"), this);
  rdoOpts->setObjectName(QStringLiteral("rdoOpts"));
  auto* opts_layout = new QHBoxLayout(rdoOpts);
  auto* group = new QButtonGroup(rdoOpts);
  rdoMove_ = new QRadioButton(QStringLiteral("Move Files"), rdoOpts);
  rdoMove_->setObjectName(QStringLiteral("rdoOpts0"));
  rdoCopy_ = new QRadioButton(QStringLiteral("Copy Files"), rdoOpts);
  rdoCopy_->setObjectName(QStringLiteral("rdoOpts1"));
  group->addButton(rdoMove_, 0);
  group->addButton(rdoCopy_, 1);
  // Copying is the default here and also when the settings hold no rdoOpts.ItemIndex; keep the two
  // in step.
  rdoCopy_->setChecked(true);
  opts_layout->addWidget(rdoMove_);
  opts_layout->addWidget(rdoCopy_);
  options_row->addWidget(rdoOpts);
  chkDeleteDuplications_ = new QCheckBox(QStringLiteral("Delete Du&plicates"), this);
  chkDeleteDuplications_->setObjectName(QStringLiteral("chkDeleteDuplications"));
  options_row->addWidget(chkDeleteDuplications_);
  options_row->addStretch();
  btnGo_ = new QPushButton(QStringLiteral("&Go"), this);
  btnGo_->setObjectName(QStringLiteral("btnGo"));
  btnCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton* b : {btnGo_, btnCancel_}) {
    // Push buttons in a QDialog are auto-default, so Enter in an edit could otherwise press one of
    // them.
    b->setAutoDefault(false);
    options_row->addWidget(b);
  }
  layout->addLayout(options_row);

  lvFiles_ = new QTableWidget(0, 4, this);
  lvFiles_->setObjectName(QStringLiteral("lvFiles"));
  lvFiles_->setHorizontalHeaderLabels(
      {QStringLiteral("Type"), QStringLiteral("Source File"), QStringLiteral("Destination"), QStringLiteral("Status")});
  lvFiles_->setShowGrid(true);
  lvFiles_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvFiles_->setSelectionMode(QAbstractItemView::SingleSelection);
  lvFiles_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvFiles_->verticalHeader()->hide();
  lvFiles_->setColumnWidth(0, 75);
  lvFiles_->setColumnWidth(1, 200);
  lvFiles_->setColumnWidth(2, 200);
  lvFiles_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(lvFiles_, 1);

  pbar_ = GradientBar(this, "pbar");
  pbar2_ = GradientBar(this, "pbar2");
  layout->addWidget(pbar_);
  layout->addWidget(pbar2_);

  lbStor_ = new QListWidget(this);
  lbStor_->setObjectName(QStringLiteral("lbStor"));
  lbStor_->hide();

  connect(feCSVButton_, &QToolButton::clicked, this, [this] { feCSVButtonClick(); });
  connect(deRootButton_, &QToolButton::clicked, this, [this] { deRootButtonClick(); });
  // A name typed into the field counts as chosen, as one picked in the dialog does.
  connect(feCSV_, &QLineEdit::textEdited, this, [this](const QString& text) { chosen_files_ = FileFieldNames(text); });
  connect(btnGo_, &QPushButton::clicked, this, [this] { btnGoClick(); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(lvFiles_, &QTableWidget::cellDoubleClicked, this, [this] { lvFilesDblClick(); });
}

void TfrmIC::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event each time the window reappears. A second restore would overwrite what
  // the user has entered since.
  if (!shown_) {
    shown_ = true;
    FormStorage1RestorePlacement();
  }
}

void TfrmIC::FormStorage1RestorePlacement() {
  if (!services_.settings) return;
  FormStorage storage(*services_.settings, kSection);
  // Without a stored placement the size from the constructor stays.
  if (const auto placement = storage.readPlacement()) setGeometry(*placement);
  chkDeleteDuplications_->setChecked(storage.readBool(QStringLiteral("chkDeleteDuplications.Checked"), false));
  deRoot_->setText(storage.readString(QStringLiteral("deRoot.Text"), QString()));
  feCSV_->setText(storage.readString(QStringLiteral("feCSV.FileName"), QString()));
  (storage.readInt(QStringLiteral("rdoOpts.ItemIndex"), 1) == 0 ? rdoMove_ : rdoCopy_)->setChecked(true);
  // "lbStor.Items" holds the count; the names follow as "lbStor.Items.0", "lbStor.Items.1", ...
  lbStor_->clear();
  // The clamp bounds the loop when the stored count is damaged: -5 becomes 0, and a huge number
  // becomes 100000.
  const int count = std::clamp(storage.readInt(QStringLiteral("lbStor.Items"), 0), 0, 100000);
  for (int i = 0; i < count; ++i) {
    const QString name = storage.readString(QStringLiteral("lbStor.Items.%1").arg(i), QString());
    // A missing name reads as empty and is skipped, so the list can end up shorter than the count.
    if (!name.isEmpty()) lbStor_->addItem(name);
  }
  // The list is rebuilt from the stored names, not by parsing the text just put into feCSV_.
  chosen_files_.clear();
  for (int i = 0; i < lbStor_->count(); ++i) chosen_files_ << lbStor_->item(i)->text();
  const QString active = storage.readString(QStringLiteral("ActiveControl"), QString());
  // findChild gives null for a name that no control has, and the focus is then left alone.
  if (QWidget* w = active.isEmpty() ? nullptr : findChild<QWidget*>(active)) w->setFocus();
}

// Writes the keys that FormStorage1RestorePlacement reads; a key or default changed in one must be
// changed in the other.
void TfrmIC::FormClose() {
  if (!services_.settings) return;
  FormStorage storage(*services_.settings, kSection);
  storage.writePlacement(geometry());
  QWidget* focus = focusWidget();
  storage.writeString(QStringLiteral("ActiveControl"), focus ? focus->objectName() : QString());
  storage.writeBool(QStringLiteral("chkDeleteDuplications.Checked"), chkDeleteDuplications_->isChecked());
  storage.writeString(QStringLiteral("deRoot.Text"), deRoot_->text());
  storage.writeString(QStringLiteral("feCSV.FileName"), feCSV_->text());
  storage.writeInt(QStringLiteral("rdoOpts.ItemIndex"), rdoMove_->isChecked() ? 0 : 1);
  // Typing in the field updates chosen_files_ but not lbStor_, so the list is refilled before it
  // is stored.
  lbStor_->clear();
  lbStor_->addItems(chosen_files_);
  // Names from a longer earlier list are not removed here. They lie past the new count, so the
  // restore does not read them.
  storage.writeInt(QStringLiteral("lbStor.Items"), lbStor_->count());
  for (int i = 0; i < lbStor_->count(); ++i)
    storage.writeString(QStringLiteral("lbStor.Items.%1").arg(i), lbStor_->item(i)->text());
  storage.sync();
}

void TfrmIC::feCSVButtonClick() {
  if (!services_.prompts) return;
  // The prompt starts in the folder of the first chosen file.
  const QString start = chosen_files_.isEmpty() ? QString() : QFileInfo(chosen_files_.first()).absolutePath();
  const QStringList names = services_.prompts->chooseOpenFiles(this, start, QStringLiteral("CSV Files (*.csv)"));
  if (names.isEmpty()) return;
  chosen_files_ = names;
  // setText does not emit textEdited, so the handler that parses typed text does not run and
  // chosen_files_ keeps the names as the prompt gave them.
  feCSV_->setText(FileFieldText(names));
  feCSVAfterDialog();
}

void TfrmIC::feCSVAfterDialog() {
  lbStor_->clear();
  lbStor_->addItems(chosen_files_);
}

void TfrmIC::deRootButtonClick() {
  if (!services_.prompts) return;
  const QString folder = services_.prompts->chooseFolder(this, deRoot_->text());
  if (!folder.isEmpty()) deRoot_->setText(folder);
}

void TfrmIC::btnGoClick() {
  // Events are processed during the loop, so this handler could be entered again before it has
  // returned.
  if (going_) return;
  // An empty root would put the collections at the top of the file system.
  if (deRoot_->text().trimmed().isEmpty()) {
    if (services_.prompts) services_.prompts->showMessage(this, QString::fromLatin1(msg::kNoRootDirectory));
    return;
  }
  // going_ covers the whole loop, while running_ covers one catalogue and is set by the observer.
  going_ = true;
  setInputsEnabled(false);
  lvFiles_->setRowCount(0);
  // The maximum is the last index, so three catalogues give 2 and the positions 0, 1 and 2.
  // SetMaximum raises the 0 or -1 of a shorter list to 1.
  SetMaximum(pbar2_, static_cast<int>(chosen_files_.size()) - 1);

  std::vector<std::string> files;
  files.reserve(static_cast<std::size_t>(file_list_.size()));
  for (const QString& f : std::as_const(file_list_)) files.push_back(NativePath(f));
  // One cache serves every run of this click. The services hold its address, so it must outlive
  // the loop.
  CrcCache cache;
  CollectServices services;
  services.recycle = services_.recycle ? services_.recycle
                                       : [](const std::string& path) { return RecycleFile(NameFromNative(path)); };
  services.cache = &cache;
  services.hash_threads = services_.hash_threads;
  Observer observer(*this);
  // The loop walks a copy, so a change to chosen_files_ while events are processed cannot shift
  // its indexes.
  const QStringList catalogues = chosen_files_;
  // A close request ends the loop; a plain cancel does not, and the next catalogue follows.
  for (int k = 0; k < catalogues.size() && !close_requested_; ++k) {
    SetPosition(pbar2_, k);
    // A name that is missing or is a folder is passed over without a row in the report.
    if (!QFileInfo(catalogues[k]).isFile()) continue;
    TOptionRecord options;
    options.CsvFile = NativePath(catalogues[k]);
    options.RootDir = NativePath(deRoot_->text());
    options.MoveFiles = rdoMove_->isChecked();
    options.DeleteDuplicates = chkDeleteDuplications_->isChecked();
    try {
      CollectFromCsv(options, files, observer, services);
    } catch (const std::exception&) {
      // A catalogue that cannot be read ends its own run; the next one follows.
    }
  }
  SetPosition(pbar_, 0);
  SetPosition(pbar2_, 0);
  setInputsEnabled(true);
  going_ = false;
  // Carries out the close that reject() put off. going_ is already false, and QDialog::reject
  // calls the virtual done(), so the settings are stored on this path too.
  if (close_requested_) QDialog::reject();
}

void TfrmIC::setInputsEnabled(bool enabled) {
  // The casts give the braced list a single element type, which the range-for needs. A new input
  // control has to be added here to be locked during the work.
  for (QWidget* w : {static_cast<QWidget*>(feCSV_), static_cast<QWidget*>(feCSVButton_), static_cast<QWidget*>(deRoot_),
                     static_cast<QWidget*>(deRootButton_), static_cast<QWidget*>(rdoMove_),
                     static_cast<QWidget*>(rdoCopy_), static_cast<QWidget*>(chkDeleteDuplications_),
                     static_cast<QWidget*>(btnGo_)})
    w->setEnabled(enabled);
}

// During a run this stops that catalogue and leaves the window open. Otherwise it goes through
// reject(), which still waits if "&Go" is between two catalogues.
void TfrmIC::btnCancelClick() {
  if (running_) {
    stop_requested_ = true;
    return;
  }
  reject();
}

// Escape and the window's close button arrive here through QDialog as well. Returning while the
// dialog is still visible keeps it open.
void TfrmIC::reject() {
  // Closing while "&Go" works stops it; the window closes when the run has ended.
  if (going_) {
    close_requested_ = true;
    // Stops the run in progress; close_requested_ then keeps the loop from starting another.
    stop_requested_ = true;
    return;
  }
  QDialog::reject();
}

void TfrmIC::lvFilesDblClick() {
  const QList<QTableWidgetItem*> selected = lvFiles_->selectedItems();
  if (selected.isEmpty()) return;
  const QTableWidgetItem* destination = lvFiles_->item(selected.first()->row(), 2);
  if (!destination) return;
  const QString file = destination->text();
  // The table stays usable during a run, so the destination is checked on disk at the moment of
  // the click. An empty or vanished one does nothing.
  if (!file.isEmpty() && IsFile(file) && services_.show_file) services_.show_file(file);
}

void TfrmIC::done(int result) {
  // Accepting and rejecting both end in done(). Storing comes before QDialog::done hides the
  // window, while geometry and focus are still those the user left.
  FormClose();
  QDialog::done(result);
}

}  // namespace vistrel::collect
