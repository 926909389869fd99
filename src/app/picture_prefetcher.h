// Vistrel - picture viewer and organiser.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "picture/viewer_load.h"

namespace vistrel {

// What identifies a file's content cheaply: its size and modification time, and the change time
// and inode, which also tell a file replaced by another with the same size and time.
struct FileStamp {
  qint64 size = -1;  // -1: missing
  qint64 modified_ns = 0;
  qint64 changed_ns = 0;
  quint64 inode = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp StampOf(const QString& path);

// A picture read ahead: exactly what the viewer's own load gives, plus the view's shrunk copy
// of it when it was read for a fitted view.
struct PrefetchedPicture {
  LoadedImage image;
  QImage fitted;  // null when not made
};

// Reads the files next to the shown one on a worker thread, so that stepping to one of them
// only has to show what is ready. Only the reading is saved: what take() hands out is what
// LoadImageForViewer would give for the file as it is on disk now (an entry whose file changed
// size or modification time since it was read is dropped). Holds at most `pictures` decoded
// pictures and about `bytes` of decoded pixels.
class PicturePrefetcher {
 public:
  struct Budget {
    int pictures = 3;
    qint64 bytes = qint64{512} << 20;
  };

  PicturePrefetcher();
  ~PicturePrefetcher();  // stops the worker; a read in progress is finished and dropped
  PicturePrefetcher(const PicturePrefetcher&) = delete;
  PicturePrefetcher& operator=(const PicturePrefetcher&) = delete;

  void setBudget(Budget budget);
  Budget budget() const;

  // How photos are decoded (auto-rotation); pictures read with other options are dropped.
  void setDecodeOptions(const DecodeOptions& options);
  DecodeOptions decodeOptions() const;

  // The files to hold, most wanted first; held pictures of other files are dropped and reads of
  // the listed ones are started in order. `fit_area` (device pixels), when not empty, is the
  // picture area they will be fitted into; a shrunk copy is made for it where the fit shrinks.
  // `fitted_copy` makes that copy from a picture and its fitted size, or a null image.
  using FittedCopy = std::function<QImage(const Graphic& graphic, QSize size)>;
  void want(const QStringList& files, QSize fit_area, FittedCopy fitted_copy);

  // The picture read for `file`, waiting for a read of it in progress, if the file is unchanged
  // since; nullopt when there is none (or it failed: the caller's own read reports why).
  std::optional<PrefetchedPicture> take(const QString& file);
  // Whether a read of `file` is held ready (tests and benchmarks wait on it).
  bool holds(const QString& file) const;
  // Whether the worker has nothing left to do.
  bool idle() const;
  // Whether a read of `file` is wanted and not yet ended.
  bool pending(const QString& file) const;
  // Called on the worker thread each time a read ends, however; it must only post a message.
  void setOnReadEnded(std::function<void()> notify);

 private:
  struct Entry {
    QString file;
    std::function<LoadedImage()> load;
    enum class State { Waiting, Reading, Ready, Failed, OverBudget } state = State::Waiting;
    FileStamp stamp;
    PrefetchedPicture picture;
    qint64 bytes = 0;
  };
  void run();
  Entry* nextToRead();
  qint64 heldBytes() const;
  int heldPictures() const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::list<Entry> entries_;  // in the order wanted
  Budget budget_;
  DecodeOptions decode_;
  QSize fit_area_;
  FittedCopy fitted_copy_;
  std::function<void()> on_read_ended_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace vistrel
