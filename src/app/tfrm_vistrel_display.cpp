// Vistrel - picture viewer and organiser.
// Loading the current file and showing it: fit, zoom, reload, clear, clipboard, print, colour.
#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <cmath>
#include <exception>
#include <utility>

#include "app/extension_lists.h"
#include "app/navigation.h"
#include "app/safe_decoding.h"
#include "app/tfrm_vistrel.h"
#include "app/view_fit.h"
#include "formats/file_types.h"
#include "formats/messages.h"
#include "picture/bitmap_qimage.h"
#include "picture/save_image.h"
#include "sandbox/decoder_client.h"
#include "picture/viewer_load.h"
#include "platform/program_folders.h"
#include "platform/native_names.h"

namespace vistrel {

namespace {

const QString kApplicationTitle = QStringLiteral("Vistrel");

bool ContainsIgnoringCase(const QStringList& list, const QString& name) {
  return list.contains(name, Qt::CaseInsensitive);
}

}  // namespace

void TfrmVistrel::SetTitle(const QString& title) { setWindowTitle(title); }

QString TfrmVistrel::FoundTitle() const {
  return QStringLiteral("%1 (%2 of %3) - %4")
      .arg(CurrentFile)
      .arg(CurrentIndex + 1)
      .arg(FileList.size())
      .arg(QString::fromStdString(DescribeFileType(UpperExtension(CurrentFile).toStdString())));
}

void TfrmVistrel::LoadFile(const QString& name) {
  CurrentFile = name;
  PictureView* view = ui_.imgPreview;
  if (autoSize()) view->hide();  // no flash of the picture at a wrong size while loading

  {
    const QSignalBlocker block(ui_.tbZoom);
    ui_.tbZoom->setValue(0);
  }
  ui_.tbZoom->setToolTip(QStringLiteral("Viewing 1/1"));
  view->followPicture();
  ui_.sc->horizontalScrollBar()->setValue(0);
  ui_.sc->verticalScrollBar()->setValue(0);

  setLibraryCloseVisible(false);
  LibraryIndex = 0;
  LibraryFile.clear();
  ui_.gbList->hide();

  const QString error_title = name + QString::fromLatin1(msg::kUnableToLoadImage) + kApplicationTitle;
  if (!IsFile(name)) {
    SetTitle(error_title);
    PrefetchNeighbours();
    return;
  }
  SetTitle(FoundTitle());

  bool fit = true;
  const LoadRoute route = RouteForFile(NativePath(name));
  try {
    if (route == LoadRoute::Library || route == LoadRoute::Comic) {
      EnterLibrary(name);
      fit = false;
    } else if (const int frames = LoadImage(name); frames > 1) {
      EnterDicomFrames(name, frames);  // its frames are stepped like the pages of a comic
    }
  } catch (const std::exception& e) {
    SetTitle(error_title);
    if (dynamic_cast<const sandbox::DecoderFailure*>(&e)) ShowDecoderNotice(this, QString::fromStdString(e.what()));
    // A failed registry load still fits the previous picture; other readers stop here.
    fit = route == LoadRoute::Registry;
  }

  CheckDecoderConfinement(this);
  if (fit && autoSize()) FitToWindow();
  if (ContainsIgnoringCase(MarkedList, CurrentFile)) SetTitle(windowTitle() + QStringLiteral(" *"));
  view->show();
  RefreshCommands();
  PrefetchNeighbours();
}

int TfrmVistrel::LoadImage(const QString& name) {
  PictureView* view = ui_.imgPreview;
  // A picture read ahead saves only the reading; the rest goes on as for a fresh read. A matrix
  // file is never read ahead: its load also keeps its picture as a bitmap named after the
  // program in the data folder.
  std::optional<PrefetchedPicture> ready = prefetcher_->take(name);
  ViewerLoadOptions options;
  options.matrix_copy_path = NativePath(services_.data_folder + QLatin1Char('/') + ProgramBaseName() + QStringLiteral(".bmp"));
  options.decode = decode_options_;
  LoadedImage loaded = ready ? std::move(ready->image) : LoadImageForViewer(NativePath(name), options);
  view->picture().setGraphic(std::move(loaded.graphic));
  view->pictureChanged();
  if (ready) view->adoptScaledCopy(ready->fitted);
  view->followPicture();
  for (const LoadNotice& notice : loaded.notices)
    if (!notice.warning)  // the picture came out whole: shown without a message box
      services_.prompter->showError(this, QString::fromStdString(notice.title), QString::fromStdString(notice.text));
  if (!loaded.listing.empty()) {
    QStringList lines;
    for (const std::string& line : loaded.listing) lines << QString::fromStdString(line);
    services_.prompter->showInformation(this, lines.join(QLatin1Char('\n')));
  }
  return loaded.frames;
}

QSize TfrmVistrel::PictureAreaDeviceSize() const {
  // The fit compares pixels with pixels: the picture's own against the area's on the screen,
  // which on a high-resolution screen are more than its logical size.
  const QSize area = ui_.sc->maximumViewportSize();
  const qreal ratio = ui_.imgPreview->pixelRatio();
  return {static_cast<int>(std::floor(area.width() * ratio + 1e-9)),
          static_cast<int>(std::floor(area.height() * ratio + 1e-9))};
}

void TfrmVistrel::PrefetchNeighbours() {
  QStringList wanted;
  const int count = static_cast<int>(FileList.size());
  if (count > 1) {
    auto ahead = [this, count](int i) { return stepping_back_ ? StepBackIndex(i, 1, count) : StepForwardIndex(i, 1, count); };
    auto behind = [this, count](int i) { return stepping_back_ ? StepForwardIndex(i, 1, count) : StepBackIndex(i, 1, count); };
    for (const int i : {ahead(CurrentIndex), behind(CurrentIndex), ahead(ahead(CurrentIndex))}) {
      if (i < 0 || i >= count) continue;  // CurrentIndex itself may lie outside the list
      const QString& file = FileList[i];
      // Containers open in library mode, and a matrix file's load also writes its bitmap copy:
      // neither is read ahead.
      const LoadRoute route = RouteForFile(NativePath(file));
      if (file != CurrentFile && route != LoadRoute::Library && route != LoadRoute::Comic && route != LoadRoute::Matrix)
        wanted << file;
    }
  }
  prefetcher_->want(wanted, autoSize() ? PictureAreaDeviceSize() : QSize(), FittedCopyOf);
}

void TfrmVistrel::FitToWindow() {
  PictureView* view = ui_.imgPreview;
  const Picture& picture = std::as_const(*view).picture();
  if (!picture.hasGraphic()) return;
  const QSize client = PictureAreaDeviceSize();
  const int pw = picture.width();
  const int ph = picture.height();
  const QSize target = FitSize(pw, ph, client.width(), client.height());
  if (target == QSize(pw, ph)) view->followPicture();
  else view->setStretchedSize(target);
}

void TfrmVistrel::ApplyZoom() {
  PictureView* view = ui_.imgPreview;
  const Picture& picture = std::as_const(*view).picture();
  const ZoomStep step = ZoomFor(ui_.tbZoom->value(), picture.width(), picture.height());
  if (step.stretched) view->setStretchedSize(step.size);
  else view->followPicture();
  ui_.sc->setFocus();
  ui_.tbZoom->setToolTip(step.hint);
}

void TfrmVistrel::btnZoomInClick() { ui_.tbZoom->setValue(ui_.tbZoom->value() + 1); }
void TfrmVistrel::btnZoomOutClick() { ui_.tbZoom->setValue(ui_.tbZoom->value() - 1); }

void TfrmVistrel::mnuAutoSizeClick() {
  // The menu item toggles its own check mark before this runs.
  if (autoSize()) FitToWindow();
  else ui_.imgPreview->followPicture();
}

void TfrmVistrel::mnuAutoRotateClick() {
  // The menu item toggles its own check mark before this runs.
  decode_options_.auto_rotate = ui_.items.value(QStringLiteral("Auto-&rotate"))->isChecked();
  prefetcher_->setDecodeOptions(decode_options_);
  if (!CurrentFile.isEmpty() && LibraryFile.isEmpty()) btnReloadClick();
}

void TfrmVistrel::btnReloadClick() {
  CurrentIndex = -1;
  for (int i = 0; i < FileList.size(); ++i)
    if (FileList[i].compare(CurrentFile, Qt::CaseInsensitive) == 0) {
      CurrentIndex = i;
      break;
    }
  LoadFile(CurrentFile);
}

void TfrmVistrel::Clear1Click() {
  try {
    ui_.imgPreview->picture().assignBitmap(Bitmap(100, 100, PixelFormat::k24));
    ui_.imgPreview->pictureChanged();
    ui_.imgPreview->followPicture();
  } catch (const std::exception&) {
    // A failed clear leaves the previous picture.
  }
  CurrentIndex = -1;
  SetTitle(kApplicationTitle);
  CurrentFile.clear();
  ui_.imgPreview->update();
  RefreshCommands();
}

void TfrmVistrel::btnCopyToClipboardClick() {
  if (!EnsureWholePicture()) return;
  const Graphic* g = ui_.imgPreview->picture().graphic();
  if (!g) return;
  try {
    // Vector pictures go to the clipboard as an image of their own size, transparency on white.
    const Bitmap pixels = GraphicAsBitmap(*g).toRgb24();
    QApplication::clipboard()->setImage(BitmapImageView(pixels).copy());
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
  }
}

void TfrmVistrel::PasteFromClipbaord1Click() {
  Picture& picture = ui_.imgPreview->picture();
  if (!picture.hasGraphic()) Clear1Click();
  const QImage image = QApplication::clipboard()->image();
  try {
    if (image.isNull()) throw std::runtime_error("no picture on the clipboard");
    picture.assignBitmap(BitmapFromQImage(image));
  } catch (const std::exception&) {
    picture.clear();
  }
  ui_.imgPreview->pictureChanged();
  ui_.imgPreview->followPicture();
  RefreshCommands();
}

void TfrmVistrel::Print1Click() {
  const Graphic* g = ui_.imgPreview->picture().graphic();
  if (!g) return;
  QPrinter printer(QPrinter::HighResolution);
  if (!services_.prompter->setUpPrinter(this, printer)) return;
  QPainter painter;
  if (!painter.begin(&printer)) return;
  // Integer scale: printer dots per screen pixel, so a 96 dpi picture prints at its screen size.
  const int screen_dpi_x = std::max(1, logicalDpiX());
  const int screen_dpi_y = std::max(1, logicalDpiY());
  const int sx = printer.logicalDpiX() / screen_dpi_x;
  const int sy = printer.logicalDpiY() / screen_dpi_y;
  try {
    g->draw(painter, QRectF(0, 0, g->width() * sx, g->height() * sy));
  } catch (const std::exception&) {
    // The job is ended below either way.
  }
  painter.end();
}

void TfrmVistrel::BackgroundColor1Click() {
  const auto colour = services_.prompter->chooseColor(this, ui_.sc->palette().color(QPalette::Base));
  if (!colour) return;
  background_choice_ = *colour;
  QPalette pal = ui_.sc->palette();
  pal.setColor(QPalette::Base, *colour);
  ui_.sc->setPalette(pal);
}

}  // namespace vistrel
