// Vistrel - picture viewer and organiser.
#include "tools/search/tfrm_search.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "platform/form_storage.h"
#include "platform/native_names.h"
#include "tools/search/criteria_file.h"
#include "tools/search/search_messages.h"
#include "tools/search/search_prompts.h"
#include "tools/search/search_run.h"
#include "tools/search/search_text.h"
#include "tools/search/tfrm_entry.h"
#include "tools/search/tfrm_script_loader.h"

namespace vistrel::search {

namespace {

// Drives the search dialog: the options, folders and criteria table are turned into a
// SearchOptions and a criteria list, which btnGoClick hands to RunSearch on the user-interface
// thread. Observer carries results back into the viewer's list and the status bar and lets events
// run meanwhile, so searching_, stop_requested_ and close_requested_ decide what a click does
// during a search. The table is the one store of the criteria; setRow writes it and criteria()
// reads it. Settings are read at the first show and written in done.
const QString kSection = QStringLiteral("Search");
// A text file turned into criteria larger than this is refused.
constexpr qint64 kMaxTextFileBytes = 16 << 20;

QString Text(const char* text) { return QString::fromUtf8(text); }

// Makes a box of radio buttons and stores them in the caller's array, which must have room for as
// many as there are items. The first is checked, so there is a choice from the start.
QGroupBox* RadioGroup(QWidget* parent, const char* caption, const char* name, std::initializer_list<const char*> items,
                      QRadioButton** buttons) {
  auto* box = new QGroupBox(QString::fromLatin1(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  int i = 0;
  for (const char* item : items) {
    buttons[i] = new QRadioButton(QString::fromLatin1(item), box);
    buttons[i]->setObjectName(QString::fromLatin1(name) + QString::number(i));
    group->addButton(buttons[i], i);
    layout->addWidget(buttons[i]);
    ++i;
  }
  buttons[0]->setChecked(true);
  return box;
}

// The index doubles as the enum value in btnGoClick and as the stored setting, so the captions'
// order in buildControls must follow SearchType and SearchAction: the third type button gives 2,
// FileList.
int CheckedIndex(QRadioButton* const* buttons, int count) {
  for (int i = 0; i < count; ++i)
    if (buttons[i]->isChecked()) return i;
  return 0;
}

}  // namespace

// One name shared by the dialogs of this process: Load1Click sets it and Save1Click offers it as
// the initial text. FormClose does not store it.
QString& LastCriteriaName() {
  static QString name;
  return name;
}

// Passes the events of one run to the dialog. It is nested in TfrmSearch to reach its private
// members, and btnGoClick makes a fresh one per run, so the list of replaced files starts empty.
class TfrmSearch::Observer : public SearchObserver {
 public:
  explicit Observer(TfrmSearch& dialog) : d_(dialog) {}
  void setStatus(const std::string& text) override { d_.sbar_->showMessage(NameFromNative(text)); }
  void clearFileList() override { d_.file_list_.clear(); }
  void appendToFileList(const std::string& name) override { d_.file_list_ << NameFromNative(name); }
  // A file-list search halts at a message box for each failure, while a folder search shows it in
  // the status bar and goes on.
  void copyFailed(const std::string& file, bool file_list_search) override {
    if (file_list_search) {
      if (d_.services_.prompts)
        d_.services_.prompts->showMessage(&d_, Text(msg::kUnableToCopy) + Text(msg::kLineBreak) + NameFromNative(file));
    } else {
      setStatus(msg::kStatusUnableToCopy + file);
    }
  }
  void deleteFailed(const std::string& file) override { setStatus(msg::kStatusUnableToDelete + file); }
  void replaced(const std::string& target) override { replaced_ << NameFromNative(target); }
  // Handles pending clicks and repaints inside the search loop, which would otherwise block the
  // window; this is how a press of "&Cancel" comes to set stop_requested_.
  void processEvents() override { QApplication::processEvents(); }
  bool stopRequested() const override { return d_.stop_requested_; }
  const QStringList& replacedFiles() const { return replaced_; }

 private:
  TfrmSearch& d_;
  QStringList replaced_;
};

// Keeps a reference to the caller's list, which must outlive the dialog. The saved settings are
// not read here but when the window is first shown.
TfrmSearch::TfrmSearch(QStringList& file_list, Services services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      file_list_(file_list), services_(std::move(services)) {
  setObjectName(QStringLiteral("frmSearch"));
  setWindowTitle(Text(msg::kCaption));
  buildControls();
}

TfrmSearch::~TfrmSearch() = default;

void TfrmSearch::buildControls() {
  auto* layout = new QVBoxLayout(this);
  // Holds most of what setInputsEnabled switches off. Widgets made with the dialog as parent move
  // under inputs_ when their layout is added to its layout.
  inputs_ = new QWidget(this);
  auto* inputs_layout = new QVBoxLayout(inputs_);
  inputs_layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(inputs_);
  auto* top = new QHBoxLayout;
  top->addWidget(RadioGroup(this, "Search Type", "rdoType",
                            {"Search A Directory", "Search Directory and Subs", "Search In Filelist"}, rdoType_));
  top->addWidget(RadioGroup(this, "Actions", "rdoAction",
                            {"Create new filelist with results", "Copy Results to a directory",
                             "Move Results to a directory"},
                            rdoAction_));
  inputs_layout->addLayout(top);

  auto* criteria_box = new QGroupBox(QStringLiteral("Search Criteria"), this);
  auto* criteria_layout = new QHBoxLayout(criteria_box);
  lvCriteria_ = new QTableWidget(0, 3, criteria_box);
  lvCriteria_->setObjectName(QStringLiteral("lvCriteria"));
  lvCriteria_->setHorizontalHeaderLabels({QStringLiteral("Phrase"), QStringLiteral("Type"), QStringLiteral("Search Using")});
  lvCriteria_->setShowGrid(true);
  lvCriteria_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvCriteria_->setSelectionMode(QAbstractItemView::SingleSelection);
  lvCriteria_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvCriteria_->verticalHeader()->hide();
  lvCriteria_->setColumnWidth(0, 200);
  lvCriteria_->setColumnWidth(1, 150);
  lvCriteria_->setColumnWidth(2, 150);
  lvCriteria_->horizontalHeaderItem(1)->setTextAlignment(Qt::AlignCenter);
  lvCriteria_->horizontalHeaderItem(2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lvCriteria_->setMinimumSize(520, 160);
  lvCriteria_->setContextMenuPolicy(Qt::CustomContextMenu);
  criteria_layout->addWidget(lvCriteria_, 1);
  auto* row_buttons = new QVBoxLayout;
  auto button = [this](const char* caption, const char* name) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default, so without this Enter in a folder field would
    // press one of them.
    b->setAutoDefault(false);
    return b;
  };
  btnAdd_ = button("&Add", "btnAdd");
  btnEdit_ = button("&Edit", "btnEdit");
  btnDelete_ = button("&Delete", "btnDelete");
  for (QPushButton* b : {btnAdd_, btnEdit_, btnDelete_}) row_buttons->addWidget(b);
  row_buttons->addStretch();
  criteria_layout->addLayout(row_buttons);
  inputs_layout->addWidget(criteria_box);

  auto* folders = new QGridLayout;
  // Builds one labelled folder row and returns its edit field. The click handler copies the edit
  // pointer, because this lambda's locals are gone by the time it runs; a cancelled folder choice
  // leaves the text as it was.
  auto folder_field = [&](int row, const char* caption, const char* name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    auto* browse = new QToolButton(this);
    browse->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
    browse->setText(QStringLiteral("..."));
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    label->setBuddy(edit);
    folders->addWidget(label, row, 0);
    folders->addWidget(edit, row, 1);
    folders->addWidget(browse, row, 2);
    connect(browse, &QToolButton::clicked, this, [this, edit] {
      if (!services_.prompts) return;
      const QString folder = services_.prompts->chooseFolder(this, edit->text());
      if (!folder.isEmpty()) edit->setText(folder);
    });
    return edit;
  };
  deSearch_ = folder_field(0, "Search Directory", "deSearch");
  deDest_ = folder_field(1, "Output Directory", "deDest");
  inputs_layout->addLayout(folders);

  auto* bottom = new QHBoxLayout;
  chkCase_ = new QCheckBox(QStringLiteral("Case Sensitive"), this);
  chkCase_->setObjectName(QStringLiteral("chkCase"));
  chkSub_ = new QCheckBox(QStringLiteral("Create sub directory for each seach"), this);
  chkSub_->setObjectName(QStringLiteral("chkSub"));
  bottom->addWidget(chkCase_);
  bottom->addWidget(chkSub_);
  bottom->addStretch();
  btnGo_ = button("&Search", "btnGo");
  Button2_ = button("&Cancel", "Button2");
  bottom->addWidget(btnGo_);
  bottom->addWidget(Button2_);
  layout->addLayout(bottom);

  sbar_ = new QStatusBar(this);
  sbar_->setObjectName(QStringLiteral("sbar"));
  sbar_->setSizeGripEnabled(false);
  layout->addWidget(sbar_);
  // A fixed-size window.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  popSearches_ = new QMenu(this);
  popSearches_->setObjectName(QStringLiteral("popSearches"));
  connect(popSearches_->addAction(QStringLiteral("&Load Search Criteria")), &QAction::triggered, this,
          [this] { Load1Click(); });
  connect(popSearches_->addAction(QStringLiteral("&Save Search Criteria")), &QAction::triggered, this,
          [this] { Save1Click(); });
  popSearches_->addSeparator();
  connect(popSearches_->addAction(QStringLiteral("Load List From &Text File")), &QAction::triggered, this,
          [this] { LoadListFromTextFile1Click(); });
  // The position comes in the viewport's coordinates, so it is the viewport that maps it to the
  // screen.
  connect(lvCriteria_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popSearches_->popup(lvCriteria_->viewport()->mapToGlobal(pos)); });

  connect(btnAdd_, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnEdit_, &QPushButton::clicked, this, [this] { btnEditClick(); });
  connect(btnDelete_, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnGo_, &QPushButton::clicked, this, [this] { btnGoClick(); });
  connect(Button2_, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TfrmSearch::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show loads the settings; a later one would overwrite what the user has entered
  // since.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TfrmSearch::FormShow() {
  if (!services_.settings) return;
  FormStorage storage(*services_.settings, kSection);
  chkCase_->setChecked(storage.readBool(QStringLiteral("chkCase.Checked"), false));
  chkSub_->setChecked(storage.readBool(QStringLiteral("chkSub.Checked"), false));
  deDest_->setText(storage.readString(QStringLiteral("deDest.Text"), QString()));
  deSearch_->setText(storage.readString(QStringLiteral("deSearch.Text"), QString()));
  // The stored number may be out of range, so it is clamped to the three buttons: 7 selects the
  // last and -1 the first. Checking one button unchecks the others of its group.
  rdoAction_[std::clamp(storage.readInt(QStringLiteral("rdoAction.ItemIndex"), 0), 0, 2)]->setChecked(true);
  rdoType_[std::clamp(storage.readInt(QStringLiteral("rdoType.ItemIndex"), 0), 0, 2)]->setChecked(true);
}

void TfrmSearch::FormClose() {
  if (!services_.settings) return;
  FormStorage storage(*services_.settings, kSection);
  storage.writeBool(QStringLiteral("chkCase.Checked"), chkCase_->isChecked());
  storage.writeBool(QStringLiteral("chkSub.Checked"), chkSub_->isChecked());
  storage.writeString(QStringLiteral("deDest.Text"), deDest_->text());
  storage.writeString(QStringLiteral("deSearch.Text"), deSearch_->text());
  storage.writeInt(QStringLiteral("rdoAction.ItemIndex"), CheckedIndex(rdoAction_, 3));
  storage.writeInt(QStringLiteral("rdoType.ItemIndex"), CheckedIndex(rdoType_, 3));
  storage.sync();
}

// The row must exist already. The table takes ownership of the new items and deletes those they
// replace.
void TfrmSearch::setRow(int row, const Criterion& criterion) {
  const QString texts[] = {QString::fromStdString(criterion.phrase), QString::fromStdString(criterion.type),
                           QString::fromStdString(criterion.search_using)};
  const Qt::Alignment alignments[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter,
                                      Qt::AlignRight | Qt::AlignVCenter};
  for (int c = 0; c < 3; ++c) {
    auto* item = new QTableWidgetItem(texts[c]);
    item->setTextAlignment(alignments[c]);
    lvCriteria_->setItem(row, c, item);
  }
}

// Reads the table in list order; a cell without an item counts as empty text.
std::vector<Criterion> TfrmSearch::criteria() const {
  std::vector<Criterion> rows;
  for (int r = 0; r < lvCriteria_->rowCount(); ++r) {
    auto text = [&](int c) {
      const QTableWidgetItem* item = lvCriteria_->item(r, c);
      return item ? item->text().toStdString() : std::string();
    };
    rows.push_back({text(0), text(1), text(2)});
  }
  return rows;
}

void TfrmSearch::setCriteria(const std::vector<Criterion>& criteria) {
  lvCriteria_->setRowCount(0);
  lvCriteria_->setRowCount(static_cast<int>(criteria.size()));
  for (std::size_t i = 0; i < criteria.size(); ++i) setRow(static_cast<int>(i), criteria[i]);
}

void TfrmSearch::btnAddClick() {
  TfrmEntry entry(this);
  if (entry.exec() != QDialog::Accepted) return;
  const int row = lvCriteria_->rowCount();
  lvCriteria_->insertRow(row);
  setRow(row, entry.criterion());
}

void TfrmSearch::btnEditClick() {
  const QList<QTableWidgetItem*> selected = lvCriteria_->selectedItems();
  if (selected.isEmpty()) return;
  const int row = selected.first()->row();
  TfrmEntry entry(this);
  entry.setCriterion(criteria()[static_cast<std::size_t>(row)]);
  // exec runs an event loop of its own, so the row is checked again before it is written.
  if (entry.exec() != QDialog::Accepted || row >= lvCriteria_->rowCount()) return;
  setRow(row, entry.criterion());
}

void TfrmSearch::btnDeleteClick() {
  const QList<QTableWidgetItem*> selected = lvCriteria_->selectedItems();
  if (!selected.isEmpty()) lvCriteria_->removeRow(selected.first()->row());
}

// Appends one criterion per line of a text file, as a containing test on the full file name, and
// keeps the rows already there, unlike Load1Click. The file is read into memory whole, which is
// why its size is checked first.
void TfrmSearch::LoadListFromTextFile1Click() {
  if (!services_.prompts) return;
  const QString name = services_.prompts->chooseOpenFile(this, QString(), QStringLiteral("Text Files (*.txt)"));
  if (name.isEmpty() || !QFileInfo(name).isFile()) return;
  QFile file(name);
  if (file.size() > kMaxTextFileBytes || !file.open(QIODevice::ReadOnly)) {
    services_.prompts->showMessage(this, QStringLiteral("Cannot read ") + name);
    return;
  }
  const QByteArray bytes = file.readAll();
  // Lines end at CR LF, LF or CR; the last line needs no end.
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = start;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    const int row = lvCriteria_->rowCount();
    lvCriteria_->insertRow(row);
    // A blank line becomes a row with an empty phrase, which MatchCriterion never matches for this
    // type.
    setRow(row, {bytes.mid(start, end - start).toStdString(), kTypeContaining, kUsingFullFilename});
    start = end + 1;
    // Counts CR LF as one line end. In "cat\r\ndog" the first end is 3, start becomes 4 and then
    // 5, and the second line runs from 5 up to 8.
    if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n') ++start;
  }
}

void TfrmSearch::Load1Click() {
  TfrmScriptLoader loader(services_.criteria_folder, Text(msg::kLoaderCaption), this);
  if (loader.exec() != QDialog::Accepted || loader.chosenFile().isEmpty()) return;
  LastCriteriaName() = loader.chosenFile();
  const QString path = QDir(services_.criteria_folder).filePath(loader.chosenFile());
  try {
    // A file that has vanished since it was listed gives nullopt and leaves the table alone; so
    // does one that makes LoadCriteria throw, as setCriteria is then not reached.
    if (const auto loaded = LoadCriteria(NativePath(path))) setCriteria(*loaded);
  } catch (const std::exception& e) {
    if (services_.prompts) services_.prompts->showMessage(this, QString::fromUtf8(e.what()));
  }
}

// Writes the table under a name the user types. Cancelling or an empty name ends it silently;
// declining to overwrite ends it with a message.
void TfrmSearch::Save1Click() {
  if (!services_.prompts) return;
  const std::optional<QString> answer = services_.prompts->askText(this, Text(msg::kInputTitle),
                                                                   Text(msg::kEnterCriteriaName), LastCriteriaName());
  if (!answer || answer->isEmpty()) return;
  const QString path = QDir(services_.criteria_folder)
                           .filePath(QString::fromStdString(CriteriaFileName(answer->toStdString())));
  // Tested on the final path, so typing "cats.txt" asks about "cats.vssh", the file that would be
  // overwritten.
  if (QFileInfo::exists(path) && !services_.prompts->askYesNo(this, Text(msg::kScriptExists))) {
    services_.prompts->showMessage(this, Text(msg::kScriptNotSaved));
    return;
  }
  try {
    // Nothing else makes the folder on a fresh installation.
    QDir().mkpath(services_.criteria_folder);
    SaveCriteria(NativePath(path), criteria());
  } catch (const std::exception& e) {
    services_.prompts->showMessage(this, QString::fromUtf8(e.what()));
  }
}

// Checks the inputs, runs one search to its end and then reports replaced files. Events are
// handled while the search runs, so searching_ turns away a second start that comes in meanwhile.
void TfrmSearch::btnGoClick() {
  if (searching_) return;
  SearchOptions options;
  options.type = static_cast<SearchType>(CheckedIndex(rdoType_, 3));
  options.action = static_cast<SearchAction>(CheckedIndex(rdoAction_, 3));
  options.search_folder = NativePath(deSearch_->text());
  options.output_folder = NativePath(deDest_->text());
  options.case_sensitive = chkCase_->isChecked();
  options.folder_per_phrase = chkSub_->isChecked();
  // Copies into an unnamed folder would land wherever the program was started.
  if (options.action != SearchAction::NewFileList && deDest_->text().trimmed().isEmpty()) {
    if (services_.prompts) services_.prompts->showMessage(this, Text(msg::kNoOutputDirectory));
    return;
  }
  // An empty folder passes, as it stands for the current folder; a file-list search does not use
  // the field at all.
  if (options.type != SearchType::FileList && !deSearch_->text().isEmpty() && !QFileInfo(deSearch_->text()).isDir()) {
    if (services_.prompts)
      services_.prompts->showMessage(this, Text(msg::kNoSearchDirectory) + Text(msg::kLineBreak) + deSearch_->text());
    return;
  }
  // Taken before the run, as the observer may clear file_list_ while the search still needs the
  // entries.
  std::vector<std::string> list;
  list.reserve(static_cast<std::size_t>(file_list_.size()));
  for (const QString& f : std::as_const(file_list_)) list.push_back(NativePath(f));

  // The flags must be set before RunSearch: events run inside it, and Button2Click and reject look
  // at searching_. Clearing stop_requested_ keeps an earlier cancel from ending this run.
  searching_ = true;
  stop_requested_ = false;
  setInputsEnabled(false);
  Observer observer(*this);
  RunSearch(options, criteria(), list, observer);
  setInputsEnabled(true);
  searching_ = false;
  if (!observer.replacedFiles().isEmpty() && services_.prompts)
    services_.prompts->showMessage(this, Text(msg::kFilesReplaced) + QLatin1Char('\n') +
                                             observer.replacedFiles().join(QLatin1Char('\n')));
  if (close_requested_) QDialog::reject();
}

// Leaves Button2_ alone, as it must stay usable to stop a running search.
void TfrmSearch::setInputsEnabled(bool enabled) {
  for (QWidget* w : {inputs_, static_cast<QWidget*>(chkCase_), static_cast<QWidget*>(chkSub_),
                     static_cast<QWidget*>(btnGo_)})
    w->setEnabled(enabled);
}

// During a search the button only asks for a stop and the window stays open; the search notices at
// its next check. Otherwise it closes the dialog.
void TfrmSearch::Button2Click() {
  if (searching_) {
    stop_requested_ = true;
    return;
  }
  reject();
}

void TfrmSearch::reject() {
  // Closing during a search stops it; the window closes when the search has ended.
  if (searching_) {
    // Both flags are needed: stop_requested_ ends the search, and close_requested_ makes
    // btnGoClick close the window afterwards. Qt sends Escape and the window's close button
    // through here too.
    close_requested_ = true;
    stop_requested_ = true;
    return;
  }
  QDialog::reject();
}

// Accepting and rejecting both end here in Qt, so the settings are saved either way.
void TfrmSearch::done(int result) {
  FormClose();
  QDialog::done(result);
}

}  // namespace vistrel::search
