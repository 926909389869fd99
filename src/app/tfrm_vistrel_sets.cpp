// Vistrel - picture viewer and organiser.
// Exportable sets: "Create SNX File" (List menu) and "Extract SNX File" (File menu).
#include <QApplication>
#include <QCollator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <memory>

#include "app/file_command_text.h"
#include "app/tfrm_vistrel.h"
#include "archive/snx/shc_archive.h"
#include "archive/snx/snx_messages.h"
#include "platform/busy_cursor.h"
#include "platform/native_names.h"

namespace vistrel {

namespace {

const QString kCreateCaption = QStringLiteral("Create SNX File");
const QString kExtractCaption = QStringLiteral("Extract SNX File");
// Pending window events are handled at most this often while a set is written or read.
constexpr qint64 kEventsIntervalMs = 30;

}  // namespace

void TfrmVistrel::wireSetCommands() {
  buf_ = std::make_unique<TSHCArchive>();
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  // bufProgress: the bar follows the percentage; the window stays responsive between blocks.
  buf_->OnProgress = [this, clock](const std::string&, int percent, bool& go_on) {
    ui_.pbar->setRange(0, 100);
    ui_.pbar->setValue(percent);
    if (percent == 0 || percent == 100 || clock->elapsed() >= kEventsIntervalMs) {
      clock->restart();
      QApplication::processEvents();
    }
    if (set_cancelled_) go_on = false;
  };
  buf_->OnError = [this](int, const std::string& text) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromStdString(text));
  };
  buf_->OnNeedDisk = [this](const std::string& volume, bool& go_on) {
    go_on = services_.prompter->askOkCancel(this, QString::fromStdString(snx_msg::InsertDisk(volume)));
  };
  provide(kCreateCaption, [this] { CreateImagelLbrary1Click(); });
  provide(kExtractCaption, [this] { ExtractImagelist1Click(); });
}

bool TfrmVistrel::RunSetOperation(const std::function<bool()>& operation) {
  // One set operation at a time: its commands are unavailable until it ends.
  QAction* create = ui_.items.value(kCreateCaption);
  QAction* extract = ui_.items.value(kExtractCaption);
  create->setEnabled(false);
  extract->setEnabled(false);
  set_running_ = true;
  set_cancelled_ = false;
  struct Restore {
    TfrmVistrel* window;
    QAction* create;
    QAction* extract;
    ~Restore() {
      window->set_running_ = false;
      create->setEnabled(true);
      extract->setEnabled(true);
    }
  } restore{this, create, extract};
  BusyCursor busy;
  return operation();
}

void TfrmVistrel::CreateImagelLbrary1Click() {
  if (set_running_) return;
  Prompter::SaveRequest request;
  request.title = QStringLiteral("Create Image Library");
  request.folder = save_lib_folder_;
  request.filter = QStringLiteral("Scenovar Exportable Set|*.snx");
  request.type_extensions = {QStringLiteral(".snx")};
  request.confirm_overwrite = true;
  const auto choice = services_.prompter->chooseSaveFile(this, request);
  if (!choice || choice->file.isEmpty()) return;
  QString target = choice->file;
  if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".snx");
  save_lib_folder_ = QFileInfo(target).absolutePath();

  // Every entry of the file list, sorted by full path in the user's collation. Names that differ
  // only in letter case are different files here, so only identical names count as duplicates.
  QStringList files;
  for (const QString& file : std::as_const(FileList))
    if (!files.contains(file)) files << file;
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(files.begin(), files.end(),
                   [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  std::vector<std::string> list;
  for (const QString& f : std::as_const(files)) list.push_back(NativePath(f));

  bool created = false;
  try {
    created = RunSetOperation([&] { return buf_->Backup(list, NativePath(target)); });
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
  }
  services_.prompter->showMessage(
      this, (created ? QStringLiteral("Image Library Created") : QStringLiteral("Unable to create Image Library")) +
                kLineBreak + target);
}

void TfrmVistrel::ExtractImagelist1Click() {
  if (set_running_) return;
  const QString file = services_.prompter->chooseOpenFile(this, QStringLiteral("Open Image Library"), open_lib_folder_,
                                                          QStringLiteral("Image Library|*.snx"));
  if (file.isEmpty()) return;
  open_lib_folder_ = QFileInfo(file).absolutePath();
  const QString chosen = ChooseCopyFolder();
  if (chosen.isEmpty()) return;
  const QString folder = WithTrailingSlash(chosen);
  bool restored = false;
  try {
    restored = RunSetOperation([&] { return buf_->Restore(NativePath(file), NativePath(folder)); });
  } catch (const std::exception& e) {
    // An unreadable header or a member without its marker: the set is not one of ours.
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
    return;
  }
  if (restored)
    services_.prompter->showMessage(this, QStringLiteral("Image Library") + kLineBreak + file + kLineBreak +
                                              QStringLiteral("Extracted To") + kLineBreak + folder);
  else
    services_.prompter->showMessage(this, QStringLiteral("Unable to extract Image Library") + kLineBreak + file);
}

}  // namespace vistrel
