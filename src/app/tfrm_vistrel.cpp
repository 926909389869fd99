// Vistrel - picture viewer and organiser.
// The main window: controls, settings, command line and command states.
#include "app/tfrm_vistrel.h"
#include "picture/huge_picture.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "app/extension_lists.h"
#include "app/first_paint.h"
#include "app/safe_decoding.h"
#include "archive/snx/shc_archive.h"
#include "archive/zlb/zlb_archive.h"
#include "app/view_fit.h"
#include "app/window_placement.h"
#include "picture/picture_format_registry.h"
#include "platform/display_profile.h"
#include "platform/form_storage.h"
#include "platform/native_names.h"
#include "platform/shell.h"

namespace vistrel {

// Reports the press itself, with button and modifier keys, before Qt's own handling; clicked()
// would come only on release and for the left button.
void PressButton::mousePressEvent(QMouseEvent* event) {
  emit pressedWith(event->button(), event->modifiers());
  if (event->button() == Qt::RightButton) {
    // Handled here: passed on, the press would reach the toolbar, whose press hides the very
    // list panel it has just shown.
    event->accept();
    return;
  }
  // Other buttons go on to Qt, so a left press still shows the button down.
  QToolButton::mousePressEvent(event);
}

// The order of the steps matters. FirstPaint is given the picture view and the prefetcher, so both
// must exist by then, and RestoreSettings comes last because it writes into the menu items, timer,
// scroll area and prefetcher made before it.
TfrmVistrel::TfrmVistrel(ViewerServices services, QStringList arguments, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), arguments_(std::move(arguments)) {
  setWindowTitle(QStringLiteral("Image Viewer"));
  resize(872, 643);
  setMinimumWidth(712);
  QFont font(QStringLiteral("MS Sans Serif"), 8);
  font.setStyleHint(QFont::SansSerif);
  setFont(font);
  setAcceptDrops(true);

  RegisterMainWindowFormats();
  prefetcher_ = std::make_unique<PicturePrefetcher>();
  buildControls();
  first_paint_ = new FirstPaint(ui_.imgPreview, prefetcher_.get(), this);
  // A colour-managed desktop announces the display's profile; the view then draws in its colours.
  ui_.imgPreview->setDisplayTransform(ColourTransform::SrgbToDisplay(ReadDisplayProfile()));
  // The end of a read is not handled inside the prefetcher's callback but queued to the window's
  // event loop, where widgets may be touched. With the window as context, a call still waiting
  // when the window is destroyed is dropped.
  prefetcher_->setOnReadEnded([this] {
    QMetaObject::invokeMethod(this, [this] { first_paint_->readEnded(); }, Qt::QueuedConnection);
  });
  ProcessCommandLine = true;
  RestoreSettings();
}

TfrmVistrel::~TfrmVistrel() = default;

// Stacks the window from top to bottom: picture area, the two list panels, toolbar, progress bar.
// The panels start hidden and so take no room until shown.
void TfrmVistrel::buildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  ui_.sc = new QScrollArea(this);
  ui_.sc->setFrameShape(QFrame::NoFrame);
  // The view keeps a size of its own instead of being stretched to the area, so a larger picture
  // can be scrolled.
  ui_.sc->setWidgetResizable(false);
  ui_.sc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ui_.sc->setBackgroundRole(QPalette::Base);
  ui_.sc->setFocusPolicy(Qt::StrongFocus);
  ui_.imgPreview = new PictureView;
  ui_.sc->setWidget(ui_.imgPreview);
  // Wheel turns and mouse presses go to the viewport, not to the scroll area, so the filter has to
  // sit there as well as on the area, which gets the keys.
  ui_.sc->viewport()->installEventFilter(this);
  ui_.sc->setContextMenuPolicy(Qt::CustomContextMenu);
  ui_.imgPreview->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(ui_.sc, 1);

  // Box and list are passed as references to pointers, so one lambda fills in the members for both
  // panels.
  auto make_panel = [this, layout](const QString& title, QGroupBox*& box, QListWidget*& list) {
    box = new QGroupBox(title, this);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(2, 2, 2, 2);
    list = new QListWidget(box);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    inner->addWidget(list);
    box->setFixedHeight(80);
    box->hide();
    layout->addWidget(box);
  };
  make_panel(QStringLiteral("Select From Image Library Contents"), ui_.gbiLib, ui_.lbiLib);
  make_panel(QStringLiteral("Select From List"), ui_.gbList, ui_.lbList);
  QFont list_font(QStringLiteral("Courier New"), 8);
  list_font.setStyleHint(QFont::Monospace);
  ui_.lbList->setFont(list_font);
  // Rows alternate white and silver whatever the selection: the list is a plain pick list.
  for (QListWidget* list : {ui_.lbList, ui_.lbiLib}) {
    list->setStyleSheet(QStringLiteral(
        "QListWidget::item { color: black; padding: 0px; margin: 0px; height: 14px; }"
        "QListWidget::item:alternate { background: rgb(192,192,192); }"
        "QListWidget::item:selected { color: black; background: palette(highlight); }"));
    list->setAlternatingRowColors(true);
  }
  connect(ui_.lbList, &QListWidget::itemDoubleClicked, this, [this] { lbListDblClick(); });

  ui_.tbMain = new QToolBar(this);
  ui_.tbMain->setFixedHeight(30);
  // Lets eventFilter hide the list panels when the bare toolbar is pressed.
  ui_.tbMain->installEventFilter(this);
  ui_.pbar = new QProgressBar(this);
  ui_.pbar->setRange(0, 100);
  ui_.pbar->setValue(0);
  ui_.pbar->setFixedHeight(13);
  ui_.pbar->setTextVisible(false);

  ui_.tmrSlideShow = new QTimer(this);
  // Holds only until RestoreSettings sets the interval from the stored speed.
  ui_.tmrSlideShow->setInterval(8000);

  // The connections below use the main menu and the zoom slider, which nothing above has made, so
  // these calls must come first.
  buildMenu();
  buildToolbar();
  wireCommands();
  layout->addWidget(ui_.tbMain);
  layout->addWidget(ui_.pbar);

  for (QWidget* w : {static_cast<QWidget*>(ui_.sc), static_cast<QWidget*>(ui_.imgPreview),
                     static_cast<QWidget*>(ui_.lbList), static_cast<QWidget*>(ui_.lbiLib),
                     static_cast<QWidget*>(ui_.tbZoom)}) {
    // `w` is captured by value, so each connection maps the position with the widget it came from.
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& pos) { ui_.mainMenu->popup(w->mapToGlobal(pos)); });
  }
  connect(ui_.imgPreview, &PictureView::mousePressed, this, [this] { HideListPanels(); });
  // The viewer's keys (HandleViewerKey).
  for (QWidget* w : {static_cast<QWidget*>(ui_.sc), static_cast<QWidget*>(ui_.lbList),
                     static_cast<QWidget*>(ui_.lbiLib), static_cast<QWidget*>(ui_.tbZoom)})
    w->installEventFilter(this);
}

// The menu item's check mark is the setting itself; there is no separate flag. Items are looked up
// by caption, ampersand included, so a caption changed in only one place would give a null pointer
// here.
bool TfrmVistrel::autoSize() const { return ui_.items.value(QStringLiteral("&Autosize"))->isChecked(); }

void TfrmVistrel::setCommandEnabled(QWidget* control, bool enabled) {
  // A control marked unavailable stays disabled whatever is asked for, so RefreshCommands can pass
  // plain conditions without knowing about the marks.
  control->setEnabled(enabled && !unavailable_.contains(control));
}

void TfrmVistrel::setCommandEnabled(QAction* item, bool enabled) {
  item->setEnabled(enabled && !unavailable_.contains(item));
}

// Only records the mark; the item itself changes at the next setCommandEnabled.
void TfrmVistrel::markUnavailable(QAction* item) { unavailable_.insert(item); }

void TfrmVistrel::RestoreSettings() {
  FormStorage storage(*services_.settings, QStringLiteral("Main"));
  PlaceWindow(storage.readPlacement());
  ui_.items.value(QStringLiteral("&Autosize"))->setChecked(storage.readBool(QStringLiteral("mnuAutoSize.Checked"), true));
  decode_options_.auto_rotate = storage.readBool(QStringLiteral("AutoRotate"), true);
  ui_.items.value(QStringLiteral("Auto-&rotate"))->setChecked(decode_options_.auto_rotate);
  // The prefetcher gets the same options, so pictures read ahead are decoded with the same
  // rotation choice.
  prefetcher_->setDecodeOptions(decode_options_);
  ui_.tmrSlideShow->setInterval(storage.readInt(QStringLiteral("tmrSlideShow.Interval"), 8000));
  show_speed_ = storage.readInt(QStringLiteral("seShowSpeed.Value"), 8);
  // A speed outside 1 to 30 is replaced, not clamped: 45 becomes 8 seconds, which gives the timer
  // 8000 ms further down.
  if (show_speed_ < 1 || show_speed_ > 30) show_speed_ = 8;
  folder_dialog_folder_ = storage.readString(QStringLiteral("dlgFolder.Folder"), QString());
  open_folder_ = storage.readString(QStringLiteral("dlgOpen.InitialDir"), QString());
  save_folder_ = storage.readString(QStringLiteral("dlgSave.InitialDir"), QString());
  open_lib_folder_ = storage.readString(QStringLiteral("dlgOpenLib.InitialDir"), QString());
  save_lib_folder_ = storage.readString(QStringLiteral("dlgSaveLib.InitialDir"), QString());
  const QColor colour(storage.readString(QStringLiteral("sc.Color"), QString()));
  // A stored name that is no colour leaves `background_choice_` unset, so the theme's colour stays
  // and StoreSettings writes none.
  if (colour.isValid()) {
    background_choice_ = colour;
    QPalette pal = ui_.sc->palette();
    pal.setColor(QPalette::Base, colour);
    ui_.sc->setPalette(pal);
  }
  // The stored speed wins over the stored interval.
  ui_.tmrSlideShow->setInterval(show_speed_ * 1000);
  // Reading ahead: at most this many pictures and megabytes held (0 pictures: off).
  PicturePrefetcher::Budget budget;
  budget.pictures = std::clamp(storage.readInt(QStringLiteral("Prefetch.Pictures"), budget.pictures), 0, 16);
  // Widened to 64 bits before the shift from megabytes to bytes: 512 becomes 536870912, but the
  // upper limit of 1 << 20 megabytes becomes 2^40, too large for an int.
  budget.bytes = qint64{std::clamp(storage.readInt(QStringLiteral("Prefetch.MegaBytes"), 512), 0, 1 << 20)} << 20;
  prefetcher_->setBudget(budget);
  // Pictures whose whole bitmap would take more megabytes than this are shown in parts.
  SetHugePictureBudget(std::uint64_t(std::clamp(storage.readInt(QStringLiteral("HugePicture.MegaBytes"),
                                                                int(kDefaultHugePictureBytes >> 20)),
                                                1, 1 << 20))
                       << 20);
  // Decoding in a confined process of its own (off: in the viewer, as before).
  sandbox_decoders_ = storage.readBool(QLatin1String(kSandboxDecodersKey), kSandboxDecodersDefault);
  QString why;
  // On failure `sandbox_decoders_` keeps the user's choice, so StoreSettings writes it back
  // unchanged and the next start tries again.
  if (!UseDecoderProcess(sandbox_decoders_, &why)) ShowDecoderNotice(this, why + QStringLiteral("; pictures are decoded inside the viewer."));
}

// Puts the window on the screens there are now, which may differ from those at the time the
// position was stored.
void TfrmVistrel::PlaceWindow(const std::optional<QRect>& stored) {
  QList<QRect> areas;
  // The primary screen goes first because areas.first() below supplies the corner for a window
  // without a stored position.
  if (const QScreen* primary = QGuiApplication::primaryScreen()) areas << primary->availableGeometry();
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) areas << screen->availableGeometry();
  // The default size is left where the window manager puts it, but made to fit the screen.
  const QRect wanted = stored ? *stored : QRect(areas.isEmpty() ? QPoint() : areas.first().topLeft(), size());
  const QRect placed = PlaceOnScreens(wanted, areas);
  // No screen may lie under the centre; an empty rectangle is passed on in that case.
  const QScreen* target = QGuiApplication::screenAt(placed.center());
  // Set before the size: the constructor's minimum of 712 would otherwise hold the window wider
  // than a narrow screen allows.
  setMinimumWidth(MinimumWidthOnScreen(712, target ? target->availableGeometry() : QRect()));
  // Only a stored placement sets the position too.
  if (stored) setGeometry(placed);
  else resize(placed.size());
}

// Writes back the keys RestoreSettings reads, in the same units; a key changed in one must change
// in the other.
void TfrmVistrel::StoreSettings() {
  FormStorage storage(*services_.settings, QStringLiteral("Main"));
  // For a maximised or full-screen window this is the rectangle it returns to, not the one filling
  // the screen. The current geometry serves when there is none.
  storage.writePlacement(normalGeometry().isValid() ? normalGeometry() : geometry());
  storage.writeBool(QStringLiteral("mnuAutoSize.Checked"), autoSize());
  storage.writeBool(QStringLiteral("AutoRotate"), decode_options_.auto_rotate);
  storage.writeInt(QStringLiteral("tmrSlideShow.Interval"), ui_.tmrSlideShow->interval());
  storage.writeInt(QStringLiteral("seShowSpeed.Value"), show_speed_);
  storage.writeString(QStringLiteral("dlgFolder.Folder"), folder_dialog_folder_);
  storage.writeString(QStringLiteral("dlgOpen.InitialDir"), open_folder_);
  storage.writeString(QStringLiteral("dlgSave.InitialDir"), save_folder_);
  storage.writeString(QStringLiteral("dlgOpenLib.InitialDir"), open_lib_folder_);
  storage.writeString(QStringLiteral("dlgSaveLib.InitialDir"), save_lib_folder_);
  // Only a colour the user picked is stored; otherwise the area keeps following the theme.
  if (background_choice_.isValid()) storage.writeString(QStringLiteral("sc.Color"), background_choice_.name());
  const PicturePrefetcher::Budget budget = prefetcher_->budget();
  storage.writeInt(QStringLiteral("Prefetch.Pictures"), budget.pictures);
  // Back from bytes to megabytes: 536870912 is stored as 512.
  storage.writeInt(QStringLiteral("Prefetch.MegaBytes"), static_cast<int>(budget.bytes >> 20));
  storage.writeInt(QStringLiteral("HugePicture.MegaBytes"), static_cast<int>(HugePictureBudget() >> 20));
  storage.writeBool(QLatin1String(kSandboxDecodersKey), sandbox_decoders_);
  storage.sync();
}

void TfrmVistrel::RefreshCommands() {
  // The conditions the commands depend on: `a` a current file, `g` a picture in the view, `s` a
  // slide show running, `x` a file type that cannot be saved, `l` an open library.
  const bool a = !CurrentFile.isEmpty();
  const bool g = std::as_const(*ui_.imgPreview).picture().hasGraphic();
  const bool s = ui_.tmrSlideShow->isActive();
  const bool x = ExtensionOccursIn(CurrentFile, kNoSaveExtensions);
  const bool l = !LibraryFile.isEmpty();

  setCommandEnabled(ui_.btnReload, a);
  // With a current file, saving depends on its type alone, even during a slide show; without one
  // it is allowed only while no show runs.
  for (QWidget* b : {static_cast<QWidget*>(ui_.btnSave), static_cast<QWidget*>(ui_.btnSaveAs)})
    setCommandEnabled(b, a ? !x : !s);
  for (QWidget* w : {static_cast<QWidget*>(ui_.btnWallpaper), static_cast<QWidget*>(ui_.btnDeleteFile),
                     static_cast<QWidget*>(ui_.btnCopyFile), static_cast<QWidget*>(ui_.btnCopyToClipboard),
                     static_cast<QWidget*>(ui_.btnPrint), static_cast<QWidget*>(ui_.btnZoomOut),
                     static_cast<QWidget*>(ui_.btnZoomIn), static_cast<QWidget*>(ui_.tbZoom)})
    setCommandEnabled(w, g);
  for (QWidget* w : {static_cast<QWidget*>(ui_.btnCopyAll), static_cast<QWidget*>(ui_.btnBack),
                     static_cast<QWidget*>(ui_.btnNext)})
    setCommandEnabled(w, true);
  setCommandEnabled(ui_.btnPlay, !s);
  // Stop is only ever switched on here; without a running show its state is left as it was.
  if (s) setCommandEnabled(ui_.btnStop, true);
  // Without a current file the Image menu keeps the visibility it had.
  if (a) ui_.mnuImage->menuAction()->setVisible(!x);
  setCommandEnabled(ui_.items.value(QStringLiteral("&Resize")), a);
  // The wallpaper set commands need this program beside the viewer. It is looked for under both
  // names, with and without .exe, at each refresh.
  const bool companion = QFileInfo::exists(services_.program_folder + QStringLiteral("/Scenovar")) ||
                         QFileInfo::exists(services_.program_folder + QStringLiteral("/Scenovar.exe"));
  if (!companion) {
    ui_.items.value(QStringLiteral("&Save As Wallpaper Set"))->setEnabled(false);
    ui_.items.value(QStringLiteral("Sa&ve As Wallpaper Set and Make Current"))->setEnabled(false);
  }
  // The captions are the lookup keys of the items. The marked-list commands are off while a
  // library is open.
  for (const char* caption : {"&Mark/Unmark", "&Clear Marked List", "&Assign Marked To Filelist", "Mana&gement"})
    setCommandEnabled(ui_.items.value(QString::fromLatin1(caption)), !l);
  // The extension comes in upper case with its dot, so photo.bmp and PHOTO.BMP both match.
  const bool bmp = UpperExtension(CurrentFile) == QLatin1String(".BMP");
  ui_.mnuEncryption->setEnabled(bmp && !unavailable_.contains(ui_.mnuEncryption->menuAction()));
  ui_.mnuEncryption->menuAction()->setVisible(bmp);

  // Gives the keys back to the picture area, whose key presses eventFilter hands to
  // HandleViewerKey, after a button or list had the focus.
  if (isVisible()) ui_.sc->setFocus();
}

// Opens the first argument only, a file or a folder; the others are not looked at, and a name that
// is neither does nothing.
void TfrmVistrel::HandleCommandLine() {
  if (!ProcessCommandLine || arguments_.isEmpty()) return;
  // The argument may hold bytes that are not UTF-8 (see native_names.h); only string operations
  // and the native-name helpers touch it.
  const QString arg = AbsoluteName(arguments_.first());
  if (IsFile(arg)) {
    // The whole folder is scanned even for a single file, so that Back and Next have neighbours to
    // go to.
    ScanFolder(QFileInfo(arg).path());
    // The exact name is tried first, so of two files differing only in letter case the one asked
    // for is opened.
    CurrentIndex = static_cast<int>(FileList.indexOf(arg, 0));
    if (CurrentIndex < 0) {
      // Letter case is ignored when looking the file up.
      for (int i = 0; i < FileList.size(); ++i)
        if (FileList[i].compare(arg, Qt::CaseInsensitive) == 0) {
          CurrentIndex = i;
          break;
        }
    }
    // A file the scan did not list is still loaded by its own name, with CurrentIndex left at -1.
    LoadFile(CurrentIndex < 0 ? arg : FileList[CurrentIndex]);
  } else if (IsFolder(arg)) {
    ScanFolder(arg);
    CurrentIndex = 0;
    if (!FileList.isEmpty()) LoadFile(FileList.first());
  }
}

void TfrmVistrel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // ProcessCommandLine stays set; only the first show counts (a slide show shows the window again).
  if (ProcessCommandLine && !command_line_handled_) {
    // Set before any work is started, so a show event arriving meanwhile cannot start the command
    // line twice.
    command_line_handled_ = true;
    // Queued, so the loading starts from the event loop after this show event has been dealt with.
    auto handle = [this] { QMetaObject::invokeMethod(this, &TfrmVistrel::HandleCommandLine, Qt::QueuedConnection); };
    const QFileInfo first(arguments_.isEmpty() ? QString() : arguments_.first());
    // A large picture shows from a quick reduced decode while it is read whole; the command line
    // is handled once it is read.
    if (first.isFile() && autoSize()) first_paint_->start(first.absoluteFilePath(), PictureAreaDeviceSize(), handle);
    else handle();
  }
}

void TfrmVistrel::closeEvent(QCloseEvent* event) {
  // Settings are written on closing unless that is suspended; the close itself goes on either way.
  if (!persistence_suspended_) StoreSettings();
  QWidget::closeEvent(event);
}

void TfrmVistrel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // With Autosize on, the picture is fitted again at each change of the window's size.
  if (autoSize()) FitToWindow();
  ui_.tbMain->update();
}

void TfrmVistrel::WheelStep(int delta, Qt::KeyboardModifiers modifiers) {
  // A turn toward the user goes back, away from the user goes forward; one step per notch.
  const int steps = wheel_.add(delta);
  // The sign gives the direction and the size the count: -2 presses Back twice, each as a left
  // press with the modifier keys held during the turn. At 0 nothing happens.
  for (int i = 0; i < std::abs(steps); ++i) {
    if (steps < 0) btnBackMouseDown(Qt::LeftButton, modifiers);
    else btnNextMouseDown(Qt::LeftButton, modifiers);
  }
}

// Takes turns that reach the window itself; those over the picture area are caught in eventFilter
// and lead to the same WheelStep.
void TfrmVistrel::wheelEvent(QWheelEvent* event) {
  WheelStep(event->angleDelta().y(), event->modifiers());
  event->accept();
}

bool TfrmVistrel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      (watched == ui_.sc || watched == ui_.lbList || watched == ui_.lbiLib || watched == ui_.tbZoom)) {
    // Seen before the control: the scroll area would take the arrows and page keys for
    // scrolling, the lists would search for Escape. The lists and the slider keep their other keys.
    const auto& key = *static_cast<QKeyEvent*>(event);
    // Escape and F11 work from the lists and the slider too; other keys are tried only when the
    // picture area has the focus. An arrow key in a list therefore still moves its selection.
    const bool anywhere = key.key() == Qt::Key_Escape || key.key() == Qt::Key_F11;
    if ((watched == ui_.sc || anywhere) && HandleViewerKey(key)) return true;
  } else if (watched == ui_.sc->viewport()) {
    if (event->type() == QEvent::Wheel) {
      auto* wheel = static_cast<QWheelEvent*>(event);
      WheelStep(wheel->angleDelta().y(), wheel->modifiers());
      // Swallowed, or the scroll area would scroll the picture as well as changing it.
      return true;
    }
    // The press is not swallowed: it hides the panels and then goes on to the viewport.
    if (event->type() == QEvent::MouseButtonPress) HideListPanels();
  } else if (watched == ui_.tbMain && event->type() == QEvent::MouseButtonPress) {
    HideListPanels();
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmVistrel::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags that carry URLs are accepted; for others Qt sends no drop.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmVistrel::dropEvent(QDropEvent* event) {
  const QStringList names = DroppedFileNames(event->mimeData());
  // URLs may be present without yielding a file name; the drop is then left unaccepted and the
  // current list stays.
  if (names.isEmpty()) return;
  event->acceptProposedAction();
  AddDroppedFiles(names);
}

}  // namespace vistrel
