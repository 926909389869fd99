// Vistrel - picture viewer and organiser.
// The main window's pop-up menu, its shortcuts and the toolbar.
#include <QHBoxLayout>

#include "app/tfrm_vistrel.h"
#include "app/toolbar_icons.h"

namespace vistrel {

// Builds the main menu, the wallpaper menu and the toolbar, and keeps track of which commands have
// something behind them. Items are stored in ui_.items under their captions, and those without a
// handler start out disabled; features later claim them through provide, which looks them up by
// caption. The order matters: buildMenu comes first, because buildToolbar hangs its menus on two
// buttons, and wireCommands comes after both. The set unavailable_ is shared by menu actions and
// toolbar widgets.
QAction* TfrmVistrel::addItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                              void (TfrmVistrel::*handler)()) {
  QAction* item = menu->addAction(caption);
  // An empty key sequence, passed as K() by buildMenu, leaves the item without a shortcut.
  item->setShortcut(shortcut);
  item->setShortcutContext(Qt::WindowShortcut);
  addAction(item);  // shortcuts work while the window has the focus, also with the menu closed
  if (handler) {
    connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  } else {
    // No handler means that the action waits for provide, or for buildMenu itself to connect it.
    markUnavailable(item);
  }
  // The caption is the key, ampersand included. A second item with the same caption would replace
  // the first in this map, and provide could no longer reach the first.
  ui_.items.insert(caption, item);
  return item;
}

// Creates all items first and disables the unclaimed ones in one loop at the end. An item that is
// connected here by hand must therefore leave unavailable_ before that loop.
void TfrmVistrel::buildMenu() {
  using K = QKeySequence;
  QMenu* main = ui_.mainMenu = new QMenu(this);
  connect(main, &QMenu::aboutToShow, this, &TfrmVistrel::HideListPanels);

  QMenu* file = main->addMenu(QStringLiteral("&File"));
  addItem(file, QStringLiteral("&Open"), K(Qt::CTRL | Qt::Key_O), &TfrmVistrel::Open1Click);
  addItem(file, QStringLiteral("&Save"), K(Qt::CTRL | Qt::Key_S), nullptr);
  addItem(file, QStringLiteral("Save &As"), K(Qt::CTRL | Qt::Key_F12), nullptr);
  file->addSeparator();
  addItem(file, QStringLiteral("Extract SNX File"), K(), nullptr);
  file->addSeparator();
  addItem(file, QStringLiteral("&Reload"), K(Qt::Key_F5), &TfrmVistrel::btnReloadClick);
  addItem(file, QStringLiteral("&Properties"), K(Qt::SHIFT | Qt::Key_F5), nullptr);
  file->addSeparator();
  addItem(file, QStringLiteral("Copy Current &File"), K(Qt::SHIFT | Qt::CTRL | Qt::Key_C), nullptr);
  file->addSeparator();
  addItem(file, QStringLiteral("&Print"), K(Qt::CTRL | Qt::Key_P), &TfrmVistrel::Print1Click);
  file->addSeparator();
  addItem(file, QStringLiteral("&Delete Current File"), K(Qt::CTRL | Qt::Key_Delete), nullptr);

  QMenu* edit = main->addMenu(QStringLiteral("&Edit"));
  addItem(edit, QStringLiteral("Copy To &Clipboard"), K(Qt::CTRL | Qt::Key_C), &TfrmVistrel::btnCopyToClipboardClick);
  addItem(edit, QStringLiteral("&Paste From Clipboard"), K(Qt::CTRL | Qt::Key_V), &TfrmVistrel::PasteFromClipbaord1Click);
  addItem(edit, QStringLiteral("C&lear"), K(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_C), &TfrmVistrel::Clear1Click);

  QMenu* image = ui_.mnuImage = main->addMenu(QStringLiteral("&Image"));
  // Disabled at once, so it reads as a heading for the two flip commands below; R&otation does the
  // same for the three rotations.
  addItem(image, QStringLiteral("&Flip"), K(), nullptr)->setEnabled(false);
  addItem(image, QStringLiteral("Flip Horizontal"), K(Qt::SHIFT | Qt::Key_H), nullptr);
  addItem(image, QStringLiteral("Flip Vertical"), K(Qt::SHIFT | Qt::Key_V), nullptr);
  image->addSeparator();
  addItem(image, QStringLiteral("R&otation"), K(), nullptr)->setEnabled(false);
  addItem(image, QStringLiteral("Rotate &90"), K(Qt::CTRL | Qt::Key_R), nullptr);
  addItem(image, QStringLiteral("Rotate &180"), K(Qt::CTRL | Qt::ALT | Qt::Key_R), nullptr);
  addItem(image, QStringLiteral("Rotate &270"), K(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_R), nullptr);
  image->addSeparator();
  addItem(image, QStringLiteral("&Resize"), K(Qt::SHIFT | Qt::CTRL | Qt::Key_R), nullptr);
  image->addSeparator()->setEnabled(false);
  addItem(image, QStringLiteral("&Invert"), K(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_I), nullptr);
  QMenu* encryption = ui_.mnuEncryption = image->addMenu(QStringLiteral("Encryption"));
  addItem(encryption, QStringLiteral("Encrypt"), K(), nullptr);
  addItem(encryption, QStringLiteral("&Decrypt"), K(), nullptr);
  encryption->setEnabled(false);
  // A submenu is shown in its parent through its menuAction, so hiding that action removes the
  // entry from the Image menu. Calling setVisible on the QMenu itself would concern the pop-up
  // window instead.
  encryption->menuAction()->setVisible(false);

  QMenu* list = main->addMenu(QStringLiteral("&List"));
  // Ctrl+B belongs to "Go &Back"; two items on one key would make the key do nothing.
  addItem(list, QStringLiteral("&Browse"), K(), &TfrmVistrel::WriteBrowsePage);
  addItem(list, QStringLiteral("Create SNX File"), K(), nullptr);
  addItem(list, QStringLiteral("Create Image Library"), K(), nullptr);
  list->addSeparator();
  addItem(list, QStringLiteral("Copy A&ll"), K(Qt::SHIFT | Qt::CTRL | Qt::Key_L), nullptr);
  list->addSeparator();
  // The four marked-list captions are repeated in wireMarks as lookup keys, so a change of text
  // here must be made there too.
  addItem(list, QStringLiteral("&Mark/Unmark"), K(Qt::CTRL | Qt::Key_M), nullptr);
  addItem(list, QStringLiteral("&Clear Marked List"), K(Qt::CTRL | Qt::ALT | Qt::Key_M), nullptr);
  addItem(list, QStringLiteral("&Assign Marked To Filelist"), K(Qt::SHIFT | Qt::CTRL | Qt::Key_M), nullptr);
  addItem(list, QStringLiteral("Mana&gement"), K(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_M), nullptr);
  list->addSeparator();
  addItem(list, QStringLiteral("&Save As Wallpaper Set"), K(), nullptr);
  addItem(list, QStringLiteral("Sa&ve As Wallpaper Set and Make Current"), K(), nullptr);
  list->addSeparator();
  addItem(list, QStringLiteral("&Start Show"), K(Qt::CTRL | Qt::ALT | Qt::Key_P), nullptr);
  addItem(list, QStringLiteral("&Stop S&how"), K(Qt::SHIFT | Qt::CTRL | Qt::Key_P), nullptr);
  // StepBack and StepForward take a count, which the handler type of addItem cannot carry. These
  // four items are therefore created without a handler and connected in the loop below.
  addItem(list, QStringLiteral("Go &Back"), K(Qt::CTRL | Qt::Key_B), nullptr);
  addItem(list, QStringLiteral("Go &Next"), K(Qt::CTRL | Qt::Key_N), nullptr);
  addItem(list, QStringLiteral("Jump -3"), K(Qt::CTRL | Qt::ALT | Qt::Key_B), nullptr);
  addItem(list, QStringLiteral("Jump +3"), K(Qt::CTRL | Qt::ALT | Qt::Key_N), nullptr);
  // Each tuple holds the caption, the direction and the count: "Jump -3" gives true and 3, so its
  // action calls StepBack(3). The captions must equal those passed to addItem above, or the lookup
  // returns null.
  for (const auto& [caption, back, step] : {std::tuple{"Go &Back", true, 1}, std::tuple{"Go &Next", false, 1},
                                           std::tuple{"Jump -3", true, 3}, std::tuple{"Jump +3", false, 3}}) {
    QAction* item = ui_.items.value(QString::fromLatin1(caption));
    unavailable_.remove(item);
    // The names are copied by init captures because structured bindings cannot be captured
    // directly before C++20. The copies also outlive the loop, which the handler needs.
    connect(item, &QAction::triggered, this, [this, back = back, step = step] { back ? StepBack(step) : StepForward(step); });
  }

  QMenu* tools = main->addMenu(QStringLiteral("&Tools"));
  addItem(tools, QStringLiteral("Create &Thumbnails"), K(Qt::Key_F7), nullptr);
  addItem(tools, QStringLiteral("Image Collection &Tool"), K(Qt::Key_F8), nullptr);
  addItem(tools, QStringLiteral("S&earch"), K(Qt::Key_F9), nullptr);

  QMenu* options = main->addMenu(QStringLiteral("&Options"));
  QAction* autosize = addItem(options, QStringLiteral("&Autosize"), K(Qt::CTRL | Qt::Key_A), nullptr);
  // Taken out of the set so that the closing loop leaves it enabled. It is connected by hand
  // because it also needs a check mark and a starting state.
  unavailable_.remove(autosize);
  autosize->setCheckable(true);
  autosize->setChecked(true);
  // The signal triggered follows the user's choice of the item and, unlike toggled, is not sent by
  // setChecked. Code can set the check mark without running the handler.
  connect(autosize, &QAction::triggered, this, [this] { mnuAutoSizeClick(); });
  QAction* autorotate = addItem(options, QStringLiteral("Auto-&rotate"), K(), nullptr);
  unavailable_.remove(autorotate);
  autorotate->setCheckable(true);
  autorotate->setChecked(true);
  autorotate->setToolTip(QStringLiteral("Show photos upright by their EXIF orientation"));
  connect(autorotate, &QAction::triggered, this, [this] { mnuAutoRotateClick(); });
  options->addSeparator();
  addItem(options, QStringLiteral("Zoom &In"), K(Qt::Key_F2), &TfrmVistrel::btnZoomInClick);
  addItem(options, QStringLiteral("Zoom &Out"), K(Qt::Key_F3), &TfrmVistrel::btnZoomOutClick);
  options->addSeparator();
  addItem(options, QStringLiteral("&Show Speed"), K(), nullptr);
  addItem(options, QStringLiteral("&Background Color"), K(), &TfrmVistrel::BackgroundColor1Click);
  options->addSeparator();
  addItem(options, QStringLiteral("&Associations"), K(), &TfrmVistrel::mnuAssociationsClick);

  // A menu of its own, not a submenu of the main one, because buildToolbar attaches it to the
  // wallpaper button.
  QMenu* wallpaper = ui_.wallpaperMenu = new QMenu(this);
  connect(wallpaper, &QMenu::aboutToShow, this, &TfrmVistrel::HideListPanels);
  addItem(wallpaper, QStringLiteral("&Tiled"), K(), nullptr);
  addItem(wallpaper, QStringLiteral("&Centered"), K(), nullptr);
  addItem(wallpaper, QStringLiteral("&Stretched"), K(), nullptr);

  // The cast to QAction holds only while the set contains nothing but actions. buildToolbar adds
  // widgets to the same set, so it must run after this loop. The const view keeps the loop from
  // detaching the container.
  for (QObject* item : std::as_const(unavailable_)) static_cast<QAction*>(item)->setEnabled(false);
}

// Claims a menu item for a feature: it is enabled and its trigger runs the handler. Each call adds
// a connection, so claiming one caption twice would run both handlers.
void TfrmVistrel::provide(const QString& caption, std::function<void()> handler) {
  // An unknown caption gives null here. Q_ASSERT catches that in debug builds only, so the text
  // must match the one in buildMenu character for character.
  QAction* item = ui_.items.value(caption);
  Q_ASSERT(item);
  unavailable_.remove(item);
  item->setEnabled(true);
  connect(item, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
}

// Unlike the caption form, this neither enables nor connects the control. Play and Stop, for
// instance, are connected in wireSlideShow and then switched by setCommandEnabled as the list and
// the show change.
void TfrmVistrel::provide(QWidget* control) { unavailable_.remove(control); }

// Must run after buildMenu and buildToolbar. The features look up finished items and buttons, and
// buildToolbar would put Play and Stop back into unavailable_ if it ran later.
void TfrmVistrel::wireCommands() {
  // Features wire their own commands here, one call each.
  wireImageCommands();
  wireLibraryCommands();
  wireLibraryFileCommands();
  wireSlideShow();
  wireMarks();
  wireFileCommands();
  wireThumbsCommands();
  wireCollectAndSearch();
  wireEncryptionCommands();
  wireSetCommands();
}

// The order of the calls is the order on the bar. ui_.mainMenu and ui_.wallpaperMenu must already
// exist, since they are attached to buttons here.
void TfrmVistrel::buildToolbar() {
  QToolBar* bar = ui_.tbMain;
  bar->setIconSize(QSize(20, 20));
  // Gives a button its common look, appends it to the bar and leaves it disabled. Open and Menu
  // are enabled right after creation, as they need no picture.
  auto button = [bar](QToolButton* b, const QString& icon, const QString& hint) {
    b->setIcon(ToolbarIcon(icon));
    b->setToolTip(hint);
    b->setAutoRaise(true);  // flat; the colour icon shows under the mouse
    b->setFixedSize(27, 26);
    b->setEnabled(false);
    bar->addWidget(b);
    return b;
  };
  // The helper returns a plain QToolButton pointer; the cast back is valid because the object
  // passed in was created as a PressButton.
  ui_.btnBack = static_cast<PressButton*>(button(new PressButton(bar), QStringLiteral("back"), QStringLiteral("Back")));
  ui_.btnNext = static_cast<PressButton*>(button(new PressButton(bar), QStringLiteral("next"), QStringLiteral("Next")));
  bar->addSeparator();
  ui_.btnOpen = button(new QToolButton(bar), QStringLiteral("open"), QStringLiteral("Open"));
  ui_.btnOpen->setEnabled(true);
  ui_.btnMenu = button(new QToolButton(bar), QStringLiteral("menu"), QStringLiteral("Menu"));
  ui_.btnMenu->setEnabled(true);
  ui_.btnMenu->setMenu(ui_.mainMenu);
  // The button has no action of its own, so the menu opens at once on a press.
  ui_.btnMenu->setPopupMode(QToolButton::InstantPopup);
  bar->addSeparator();
  ui_.btnReload = button(new QToolButton(bar), QStringLiteral("reload"), QStringLiteral("Reset"));
  ui_.btnSave = button(new QToolButton(bar), QStringLiteral("save"), QStringLiteral("Save"));
  ui_.btnSaveAs = button(new QToolButton(bar), QStringLiteral("saveas"), QStringLiteral("Save As"));
  ui_.btnWallpaper = button(new QToolButton(bar), QStringLiteral("wallpaper"), QStringLiteral("Set As Wallpaper"));
  ui_.btnWallpaper->setMenu(ui_.wallpaperMenu);
  ui_.btnWallpaper->setPopupMode(QToolButton::InstantPopup);
  ui_.btnDeleteFile = button(new QToolButton(bar), QStringLiteral("delete"), QStringLiteral("Delete Image File"));
  ui_.btnCopyFile = button(new QToolButton(bar), QStringLiteral("copyfile"), QStringLiteral("Copy Image File"));
  ui_.btnCopyAll = button(new QToolButton(bar), QStringLiteral("copyall"), QStringLiteral("Copy Filelist To"));
  bar->addSeparator();
  ui_.btnCopyToClipboard = button(new QToolButton(bar), QStringLiteral("clipboard"), QStringLiteral("Copy To Clipboard"));
  ui_.btnPrint = button(new QToolButton(bar), QStringLiteral("print"), QStringLiteral("Print Image"));
  bar->addSeparator();
  ui_.btnZoomOut = button(new QToolButton(bar), QStringLiteral("zoomout"), QStringLiteral("Zoom Out"));
  ui_.tbZoom = new QSlider(Qt::Horizontal, bar);
  // The range is symmetric around 0, the starting position labelled 1/1, with 13 steps to each
  // side.
  ui_.tbZoom->setRange(-13, 13);
  ui_.tbZoom->setValue(0);
  // Makes Page Up, Page Down and a click beside the handle move by one step instead of the default
  // ten.
  ui_.tbZoom->setPageStep(1);
  ui_.tbZoom->setTickPosition(QSlider::TicksBelow);
  ui_.tbZoom->setTickInterval(1);
  ui_.tbZoom->setFixedWidth(150);
  ui_.tbZoom->setToolTip(QStringLiteral("Viewing 1/1"));
  ui_.tbZoom->setEnabled(false);
  ui_.tbZoom->setContextMenuPolicy(Qt::CustomContextMenu);
  bar->addWidget(ui_.tbZoom);
  ui_.btnZoomIn = button(new QToolButton(bar), QStringLiteral("zoomin"), QStringLiteral("Zoom In"));
  bar->addSeparator();
  ui_.btnPlay = static_cast<PressButton*>(button(new PressButton(bar), QStringLiteral("play"), QStringLiteral("Auto Play Start")));
  ui_.btnStop = static_cast<PressButton*>(button(new PressButton(bar), QStringLiteral("stop"), QStringLiteral("Auto Play Stop")));
  // Built without the helper because it differs in two ways: it stays enabled, and the action that
  // addWidget returns is needed to hide it.
  ui_.btnILib_Close = new QToolButton(bar);
  ui_.btnILib_Close->setIcon(ToolbarIcon(QStringLiteral("close")));
  ui_.btnILib_Close->setAutoRaise(true);
  ui_.btnILib_Close->setFixedSize(27, 26);
  QAction* close_action = bar->addWidget(ui_.btnILib_Close);
  // Inside a QToolBar a widget is shown and hidden through its action; calling setVisible on the
  // button would not do it.
  close_action->setVisible(false);
  // Keeps the action with the button, so code that has only the button can show or hide it. It is
  // stored as a QObject pointer and must be read back as that type, then cast to QAction.
  ui_.btnILib_Close->setProperty("toolbarAction", QVariant::fromValue(static_cast<QObject*>(close_action)));

  // Commands of features that are not part of this build stay disabled.
  for (QWidget* w : {static_cast<QWidget*>(ui_.btnSave), static_cast<QWidget*>(ui_.btnSaveAs),
                     static_cast<QWidget*>(ui_.btnWallpaper), static_cast<QWidget*>(ui_.btnDeleteFile),
                     static_cast<QWidget*>(ui_.btnCopyFile), static_cast<QWidget*>(ui_.btnCopyAll),
                     static_cast<QWidget*>(ui_.btnPlay), static_cast<QWidget*>(ui_.btnStop)})
    unavailable_.insert(w);

  // pressedWith carries the mouse button and the modifier keys, which the handlers need to tell a
  // step from the pick list and to choose the step count; clicked would report neither.
  connect(ui_.btnBack, &PressButton::pressedWith, this, &TfrmVistrel::btnBackMouseDown);
  connect(ui_.btnNext, &PressButton::pressedWith, this, &TfrmVistrel::btnNextMouseDown);
  connect(ui_.btnOpen, &QToolButton::clicked, this, &TfrmVistrel::Open1Click);
  connect(ui_.btnReload, &QToolButton::clicked, this, &TfrmVistrel::btnReloadClick);
  connect(ui_.btnCopyToClipboard, &QToolButton::clicked, this, &TfrmVistrel::btnCopyToClipboardClick);
  connect(ui_.btnPrint, &QToolButton::clicked, this, &TfrmVistrel::Print1Click);
  connect(ui_.btnZoomOut, &QToolButton::clicked, this, &TfrmVistrel::btnZoomOutClick);
  connect(ui_.btnZoomIn, &QToolButton::clicked, this, &TfrmVistrel::btnZoomInClick);
  // Fires for a change made by the user and for one made through setValue, so moving the slider
  // from code applies the zoom as well.
  connect(ui_.tbZoom, &QSlider::valueChanged, this, [this] { ApplyZoom(); });
}

}  // namespace vistrel
