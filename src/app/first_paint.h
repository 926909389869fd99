// Vistrel - picture viewer and organiser.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <thread>

namespace vistrel {

class PicturePrefetcher;
class PictureView;

// Puts the first picture of the command line on the screen as early as possible. The whole
// picture is read on the prefetcher's thread; meanwhile, for a JPEG that is shown fitted smaller,
// a reduced decode at the fitted size (libjpeg's DCT scaling: far less work) is made on a thread
// of its own and shown in the view. Once the whole picture is read, `then` runs (the usual
// handling of the command line), whose load takes the read picture and shows it as always.
class FirstPaint : public QObject {
  Q_OBJECT

 public:
  FirstPaint(PictureView* view, PicturePrefetcher* prefetcher, QObject* parent = nullptr);
  ~FirstPaint() override;  // waits for the reduced decode

  // Starts the quick decode of a JPEG named on the command line at once, before the application
  // and the window are made, so that the two overlap; start() takes it up for the same file.
  static void DecodeEarly(const char* argument);

  // `area` is the picture area in device pixels. Without a fitted JPEG to show, or with reading
  // ahead switched off, `then` runs at once.
  void start(const QString& file, QSize area, std::function<void()> then);
  // The prefetcher ended a read (on any thread: this posts to the window's).
  void readEnded();

 private:
  void showPreview(const QImage& preview, QSize size);
  void finish();

  PictureView* view_;
  PicturePrefetcher* prefetcher_;
  QString file_;
  std::function<void()> then_;
  bool waiting_ = false;
  std::thread decoder_;
};

}  // namespace vistrel
