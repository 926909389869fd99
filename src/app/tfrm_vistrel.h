// Vistrel - picture viewer and organiser.
#pragma once

#include <QAction>
#include <QColor>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QSet>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/file_command_services.h"
#include "app/navigation.h"
#include "app/picture_prefetcher.h"
#include "app/picture_view.h"
#include "app/prompter.h"
#include "platform/settings_store.h"

namespace vistrel {
class FirstPaint;
class TZLBArchive;
class TSHCArchive;
}
namespace vistrel::resize {
class ResizePrompts;
}
namespace vistrel::thumbs {
class ThumbsPrompts;
}

namespace vistrel {

// A toolbar button that acts on the press (with the button and modifiers), not on the click.
class PressButton : public QToolButton {
  Q_OBJECT
 public:
  using QToolButton::QToolButton;
 signals:
  void pressedWith(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// What the main window needs from outside; tests pass fakes.
struct ViewerServices {
  SettingsStore* settings = nullptr;
  Prompter* prompter = nullptr;
  QString data_folder;                                // where the browse page is written
  QString program_folder;                             // where the companion program is looked for
  std::function<bool(const QString&)> open_document;  // the shell's open verb
  resize::ResizePrompts* resize_prompts = nullptr;    // the Resize dialog's boxes; null: the real ones
  thumbs::ThumbsPrompts* thumbs_prompts = nullptr;    // the thumbnail dialog's boxes; null: the real ones
};

// The main window: one picture at a time from the file list.
class TfrmVistrel : public QWidget {
  Q_OBJECT

 public:
  TfrmVistrel(ViewerServices services, QStringList arguments, QWidget* parent = nullptr);
  ~TfrmVistrel() override;

  // Window state.
  int CurrentIndex = 0;
  QString CurrentFile;
  QStringList FileList;
  QStringList MarkedList;
  bool ProcessCommandLine = false;
  int LibraryIndex = 0;
  int LibraryCount = 0;
  QString LibraryFile;

  // Loading and display.
  void LoadFile(const QString& name);
  // The reading part of LoadFile for everything but containers; throws on failure.
  // Returns the number of frames of a multi-frame DICOM file (1 for every other picture).
  int LoadImage(const QString& name);
  void FitToWindow();
  void ApplyZoom();
  void RefreshCommands();
  void mnuAutoSizeClick();
  void btnZoomInClick();
  void btnZoomOutClick();
  void btnReloadClick();
  void Clear1Click();
  void btnCopyToClipboardClick();
  void PasteFromClipbaord1Click();
  void Print1Click();
  void BackgroundColor1Click();
  void mnuAssociationsClick();

  // File list and navigation.
  void ScanFolder(const QString& folder);
  void Open1Click();
  void StepBack(int n);
  void StepForward(int n);
  void btnBackMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void btnNextMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void ShowListPanel();
  void lbListDblClick();
  void AddDroppedFiles(const QStringList& names);
  void WriteBrowsePage();
  void HideListPanels();

  // The Image menu.
  void mnuFlipHorizClick(int tag);
  void Rotate901Click(int angle);
  void Invert1Click();
  void mnuResizeClick();
  // Image, Encryption: the shown picture XORed with the key's stream; Encrypt also saves the
  // picture as it was beside the current file (".enc.bmp").
  void mnuEncryptClick();
  void mnuDeCryptClick();

  // Exportable sets: "Create SNX File" writes the file list, "Extract SNX File" restores a set.
  void CreateImagelLbrary1Click();
  void ExtractImagelist1Click();
  bool setOperationRunning() const { return set_running_; }

  // The Tools menu.
  void CreateThumbnails1Click();
  void ImageCollectionTool1Click();
  void mnuSearchClick();

  // Library mode: image libraries, comic archives and the frames of multi-frame DICOM files.
  void EnterLibrary(const QString& name);
  void EnterDicomFrames(const QString& name, int frames);
  void ShowDicomFrame(int n);
  void ShowLibraryEntry(int n);
  void ShowComicPage(int n);
  void ShowContainerEntry(int n);
  void LeaveLibrary();
  // The container's progress on the progress bar `pbar`.
  void sysZLBProgress(const std::string& message, int percent);
  void LibraryStep(bool back, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void lbiLibDblClick();
  // Files dropped while a container is open; false when the drop is to go on as a list drop.
  bool LibraryAddDropped(const QStringList& names);
  bool comicMode() const;
  bool framesMode() const;
  void LibrarySave();
  void LibraryDelete();
  void LibraryCopy(bool all);
  void CreateImageLibrary1Click();

  // Slide show, marked list, file commands.
  void StartSlideShow();
  void StopSlideShow();
  void tmrSlideShowTimer();
  void AskShowSpeed();
  void btnPlayMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void btnStopMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void FormMouseDown(Qt::MouseButton button);
  void setShowMillisecondsPerSecond(int ms) { show_ms_per_second_ = ms; }  // tests shorten the show
  void ToggleMark();
  void ClearMarkedList1Click();
  void AssignMarkedToFilelist1Click();
  void mnuManagementClick();
  void btnSaveClick();
  void btnSaveAsClick();
  void DeleteCurrentFile();
  void CopyCurrentFile();
  void CopyAllFiles();
  void ShowFileProperties(const QString& name);
  void SetWallpaper(bool tiled, bool stretched);
  QString WindowsFolder() const;
  void WriteWallpaperSettings(const QString& file, bool tiled, bool stretched);
  void SaveWallpaperSet(int tag);
  void setFileCommandServices(FileCommandServices services) { file_services_ = std::move(services); }
  // Library mode's share of the show and of Save, Delete, Copy and Copy All; set by library mode.
  std::function<void(int)> showLibraryEntry_;
  std::function<void()> librarySave_;
  std::function<void()> libraryDelete_;
  std::function<void()> libraryCopy_;
  std::function<void()> libraryCopyAll_;

  // Handles the command line once, as the window is first shown.
  void HandleCommandLine();

  QString browsePagePath() const;
  // Reads the entries around the shown one ahead of time (tests and benchmarks look in).
  PicturePrefetcher& prefetcher() { return *prefetcher_; }
  const DecodeOptions& decodeOptions() const { return decode_options_; }
  // The "Auto-&rotate" item: photos upright by their EXIF orientation; reloads the shown file.
  void mnuAutoRotateClick();
  bool persistenceSuspended() const { return persistence_suspended_; }

  // The controls, named as the rest of the program refers to them.
  struct Controls {
    QScrollArea* sc = nullptr;
    PictureView* imgPreview = nullptr;
    QGroupBox* gbiLib = nullptr;
    QListWidget* lbiLib = nullptr;
    QGroupBox* gbList = nullptr;
    QListWidget* lbList = nullptr;
    QToolBar* tbMain = nullptr;
    QProgressBar* pbar = nullptr;
    PressButton* btnBack = nullptr;
    PressButton* btnNext = nullptr;
    QToolButton* btnOpen = nullptr;
    QToolButton* btnMenu = nullptr;
    QToolButton* btnReload = nullptr;
    QToolButton* btnSave = nullptr;
    QToolButton* btnSaveAs = nullptr;
    QToolButton* btnWallpaper = nullptr;
    QToolButton* btnDeleteFile = nullptr;
    QToolButton* btnCopyFile = nullptr;
    QToolButton* btnCopyAll = nullptr;
    QToolButton* btnCopyToClipboard = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnZoomOut = nullptr;
    QSlider* tbZoom = nullptr;
    QToolButton* btnZoomIn = nullptr;
    PressButton* btnPlay = nullptr;
    PressButton* btnStop = nullptr;
    QToolButton* btnILib_Close = nullptr;
    QTimer* tmrSlideShow = nullptr;
    QMenu* mainMenu = nullptr;
    QMenu* wallpaperMenu = nullptr;
    QMenu* mnuImage = nullptr;
    QMenu* mnuEncryption = nullptr;
    // Menu items by their stored caption ("&Open", "Go &Back", ...).
    QHash<QString, QAction*> items;
  };
  const Controls& controls() const { return ui_; }

  int showSpeed() const { return show_speed_; }
  bool autoSize() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void buildMenu();
  void buildToolbar();
  QAction* addItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut, void (TfrmVistrel::*handler)());
  void setCommandEnabled(QWidget* control, bool enabled);
  void setCommandEnabled(QAction* item, bool enabled);
  void markUnavailable(QAction* item);
  // Connects a menu item (by stored caption) or a toolbar control to its command and makes it
  // available to RefreshCommands. Each feature wires its commands in its own wire*() function.
  void provide(const QString& caption, std::function<void()> handler);
  void provide(QWidget* control);
  void wireCommands();
  void wireImageCommands();
  void wireLibraryCommands();
  void wireLibraryFileCommands();
  void wireThumbsCommands();
  void wireEncryptionCommands();
  void wireSetCommands();
  void ApplyKeyStream(bool encrypt);
  bool RunSetOperation(const std::function<bool()>& operation);
  bool RefuseReadOnlyContainer();
  void setLibraryCloseVisible(bool visible);
  bool BeginEntryDisplay();
  void FinishEntryDisplay(int n, const std::string& entry_name, const std::function<std::vector<std::uint8_t>()>& bytes);
  void SetEntryTitle(int n, const QString& entry);
  void EndEntryDisplay();
  // After a command replaced the picture's pixels: restart animation, follow the new size.
  void PictureReplaced();
  // Before a command that needs every pixel: a picture shown in parts is decoded whole (with a
  // progress dialog that can cancel) or refused with a message. False: the command stops.
  bool EnsureWholePicture();
  void RestoreSettings();
  // Restores a stored placement, or keeps the default size, onto a screen that exists now.
  void PlaceWindow(const std::optional<QRect>& stored);
  void StoreSettings();
  void SetTitle(const QString& title);
  QString FoundTitle() const;
  // Hands the prefetcher the entries next to CurrentIndex, the stepping direction's first.
  void PrefetchNeighbours();
  void ShowPictureAtZoom(const QSize& size, bool stretched);
  // The picture area's client size in device pixels, the unit of the fit.
  QSize PictureAreaDeviceSize() const;
  void WheelStep(int delta, Qt::KeyboardModifiers modifiers);
  // The keys of the picture area (see ViewerKeyFor); true when the key was used.
  bool HandleViewerKey(const QKeyEvent& event);
  // Home and End: the first or last entry of the container when one is open, else of FileList.
  void GoToEnd(bool last);
  // Escape: ends a slide show (restoring the window), leaves full screen, hides the list panels.
  void EscapeShow();
  QString ChooseCopyFolder();
  void CopyIntoFolder(const QString& file, const QString& folder);

  ViewerServices services_;
  QStringList arguments_;
  Controls ui_;
  QSet<QObject*> unavailable_;  // commands whose feature is not part of this build yet
  int show_speed_ = 8;
  bool sandbox_decoders_ = true;  // pictures are decoded in the confined decoder process
  bool persistence_suspended_ = false;
  bool command_line_handled_ = false;
  QString open_folder_;
  QString save_folder_;
  QString folder_dialog_folder_;
  QString open_lib_folder_;
  QString save_lib_folder_;
  QColor background_choice_;  // invalid until the user picks one (now or in an earlier run)
  std::unique_ptr<TZLBArchive> sysZLB_;
  std::unique_ptr<TSHCArchive> buf_;
  bool set_running_ = false;
  bool set_cancelled_ = false;
  bool leaving_library_ = false;  // LeaveLibrary is loading the next file
  bool leave_again_ = false;      // and that file was an empty container too
  std::unique_ptr<PicturePrefetcher> prefetcher_;
  FirstPaint* first_paint_ = nullptr;
  DecodeOptions decode_options_;  // "Main/AutoRotate"; every read of the window uses it
  bool stepping_back_ = false;  // the direction of the last step, for reading ahead
  WheelAccumulator wheel_;

  // Slide show, marked list, file commands.
  void wireSlideShow();
  void wireMarks();
  void wireFileCommands();
  void wireCollectAndSearch();
  int show_ms_per_second_ = 1000;
  int save_type_index_ = 0;
  FileCommandServices file_services_;
};

}  // namespace vistrel
