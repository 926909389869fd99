// Vistrel - picture viewer and organiser.
#include "app/picture_prefetcher.h"

#include <algorithm>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/view_fit.h"
#include "picture/raster_graphic.h"
#include "platform/native_names.h"

namespace vistrel {

// A worker thread reads the wanted files ahead of time, and the window's thread collects the
// results. want() sets the ordered list, run() reads the first waiting entry while the budget has
// room, and take() removes an entry and hands over its picture if the file's stamp still matches.
// The list, budget, options and callback are shared under mutex_, and changed_ is signalled when a
// change may give the worker something to do or end a wait in take(). Decoding and the release of
// pictures happen outside the lock, so neither thread holds up the other for long.
FileStamp StampOf(const QString& path) {
  struct stat st {};
  if (::stat(NativePath(path).c_str(), &st) != 0) return {};
  FileStamp stamp;
  stamp.size = static_cast<qint64>(st.st_size);
  stamp.modified_ns = static_cast<qint64>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  // A file replaced by another (renamed over it) is another inode with a new change time, even
  // when size and modification time were copied along.
  stamp.changed_ns = static_cast<qint64>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  stamp.inode = static_cast<quint64>(st.st_ino);
  return stamp;
}

namespace {

// Estimates what a picture costs against the byte budget: the fitted copy, the bitmap once per
// frame, and the source bytes a RasterGraphic keeps. A 1,000,000 byte bitmap with 10 frames counts
// as 10,000,000. A frame count of 0 still counts as one.
qint64 HeldBytesOf(const PrefetchedPicture& picture) {
  const Graphic* g = picture.image.graphic.get();
  qint64 bytes = picture.fitted.sizeInBytes();
  if (!g) return bytes;
  if (const Bitmap* bitmap = g->bitmap())
    bytes += static_cast<qint64>(bitmap->byteCount()) * std::max(1, g->frameCount());
  if (const auto* raster = dynamic_cast<const RasterGraphic*>(g))
    bytes += static_cast<qint64>(raster->sourceBytes().size());
  return bytes;
}

}  // namespace

// run() uses the mutex, the list and the other fields at once, so worker_ must stay the last
// member declared: members are built in that order.
PicturePrefetcher::PicturePrefetcher() : worker_([this] { run(); }) {}

PicturePrefetcher::~PicturePrefetcher() {
  {
    // Setting the flag under the lock keeps it from falling between the worker's check and its
    // wait, where the wake-up would be lost.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // The join has to come after the lock is released, since the worker needs the mutex to finish
  // its read. The read-ended callback can still run until this returns.
  worker_.join();
}

void PicturePrefetcher::setBudget(Budget budget) {
  // Declared before the lock, so the pictures are destroyed after it is released.
  std::list<Entry> dropped;
  {
    const std::lock_guard lock(mutex_);
    budget_ = budget;
    // Pictures held beyond the new budget go, the least wanted first.
    while (heldPictures() > std::max(0, budget_.pictures) || heldBytes() > budget_.bytes) {
      auto last = std::find_if(entries_.rbegin(), entries_.rend(),
                               [](const Entry& e) { return e.state == Entry::State::Ready; });
      // Only Ready entries can be dropped. A read in progress also counts as held, so the count
      // may stay above the budget until it ends.
      if (last == entries_.rend()) break;
      // std::next(last).base() is the forward iterator to the very element `last` refers to;
      // last.base() would be the one after it.
      dropped.splice(dropped.end(), entries_, std::next(last).base());
    }
  }
  changed_.notify_all();
}

void PicturePrefetcher::setDecodeOptions(const DecodeOptions& options) {
  std::vector<PrefetchedPicture> dropped;
  {
    const std::lock_guard lock(mutex_);
    if (decode_ == options) return;
    decode_ = options;
    // Every file is read again under the new options; a read in progress is redone when it ends.
    for (Entry& e : entries_) {
      // The worker has its own copy of the old options and compares it with decode_ when the read
      // ends.
      if (e.state == Entry::State::Reading) continue;
      dropped.push_back(std::move(e.picture));
      e.picture = PrefetchedPicture();
      e.bytes = 0;
      e.state = Entry::State::Waiting;
      e.load = BindViewerLoad(NativePath(e.file), decode_);
    }
  }
  changed_.notify_all();
}

DecodeOptions PicturePrefetcher::decodeOptions() const {
  const std::lock_guard lock(mutex_);
  return decode_;
}

PicturePrefetcher::Budget PicturePrefetcher::budget() const {
  const std::lock_guard lock(mutex_);
  return budget_;
}

void PicturePrefetcher::want(const QStringList& files, QSize fit_area, FittedCopy fitted_copy) {
  std::list<Entry> dropped;
  {
    const std::lock_guard lock(mutex_);
    std::list<Entry> wanted;
    for (const QString& file : files) {
      // A file listed twice keeps its first, more wanted place.
      if (std::any_of(wanted.begin(), wanted.end(), [&](const Entry& e) { return e.file == file; })) continue;
      auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.file == file; });
      if (found != entries_.end()) {
        // Splicing moves the node itself, so a finished picture or a read in progress carries
        // over. Failed and OverBudget carry over too, so such a file is not tried again while it
        // stays listed.
        wanted.splice(wanted.end(), entries_, found);
      } else {
        Entry entry;
        entry.file = file;
        entry.load = BindViewerLoad(NativePath(file), decode_);
        wanted.push_back(std::move(entry));
      }
    }
    // What is left in entries_ by now is just the files no longer listed.
    dropped.swap(entries_);  // destroyed below, outside the lock
    entries_.swap(wanted);
    // Affects only reads started from now on; pictures already read keep the copy made for the
    // earlier area.
    fit_area_ = fit_area;
    fitted_copy_ = std::move(fitted_copy);
  }
  changed_.notify_all();
}

// Blocks while the file is being read, but does not wait for one that is still Waiting. The entry
// is removed whatever the outcome, so a second call for the same file gives nullopt until want()
// lists it again.
std::optional<PrefetchedPicture> PicturePrefetcher::take(const QString& file) {
  std::unique_lock lock(mutex_);
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.file == file; });
  if (found == entries_.end()) return std::nullopt;
  // Only this thread removes entries, so `found` stays valid while the worker finishes.
  changed_.wait(lock, [&] { return found->state != Entry::State::Reading; });
  std::optional<PrefetchedPicture> result;
  if (found->state == Entry::State::Ready && StampOf(file) == found->stamp) result = std::move(found->picture);
  std::list<Entry> dropped;
  dropped.splice(dropped.end(), entries_, found);
  lock.unlock();
  // Removing the entry may free a place in the budget, so the worker looks for the next file.
  changed_.notify_all();
  return result;
}

bool PicturePrefetcher::holds(const QString& file) const {
  const std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.file == file && e.state == Entry::State::Ready; });
}

bool PicturePrefetcher::idle() const {
  const std::lock_guard lock(mutex_);
  // With the budget full, nextToRead() starts nothing, so entries still Waiting do not count as
  // work.
  const bool full = heldPictures() >= budget_.pictures;
  return std::none_of(entries_.begin(), entries_.end(), [full](const Entry& e) {
    return e.state == Entry::State::Reading || (!full && e.state == Entry::State::Waiting);
  });
}

bool PicturePrefetcher::pending(const QString& file) const {
  const std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.file == file && (e.state == Entry::State::Waiting || e.state == Entry::State::Reading);
  });
}

// The worker copies the callback under the lock and calls it after unlocking, so the former one
// may still be called once after this returns.
void PicturePrefetcher::setOnReadEnded(std::function<void()> notify) {
  const std::lock_guard lock(mutex_);
  on_read_ended_ = std::move(notify);
}

// The caller must hold mutex_, which cannot be locked twice by one thread. Entries that are not
// Ready have 0 bytes, so they add nothing.
qint64 PicturePrefetcher::heldBytes() const {
  qint64 sum = 0;
  for (const Entry& e : entries_) sum += e.bytes;
  return sum;
}

// Counts the read in progress as well, reserving its place before its picture exists. The caller
// holds mutex_.
int PicturePrefetcher::heldPictures() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
    return e.state == Entry::State::Ready || e.state == Entry::State::Reading;
  }));
}

// The pointer is good only while the caller holds mutex_, since want() and take() can remove the
// entry afterwards. The byte budget is checked after the read, when the size is known.
PicturePrefetcher::Entry* PicturePrefetcher::nextToRead() {
  if (heldPictures() >= budget_.pictures) return nullptr;
  for (Entry& e : entries_)
    if (e.state == Entry::State::Waiting) return &e;
  return nullptr;
}

void PicturePrefetcher::run() {
#if defined(__linux__)
  // Background work: on a busy machine the window's own thread (and the first picture's quick
  // decode) go first. On Linux a thread's nice value is its own.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
#endif
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    Entry* entry = nextToRead();
    if (!entry) {
      // The check and the wait share one lock, so no change slips between them; a spurious wake-up
      // just checks again.
      changed_.wait(lock);
      continue;
    }
    entry->state = Entry::State::Reading;
    // Everything the read needs is copied here, because want() may destroy the entry once the lock
    // is released.
    const QString file = entry->file;
    const std::function<LoadedImage()> load = entry->load;
    const QSize area = fit_area_;
    const FittedCopy fitted_copy = fitted_copy_;
    const DecodeOptions used = decode_;
    lock.unlock();

    // The stamp is taken before reading: a change during the read makes it differ afterwards.
    const FileStamp stamp = StampOf(file);
    PrefetchedPicture picture;
    bool ok = true;
    // An exception leaving the thread function would end the whole program.
    try {
      picture.image = load();
      const Graphic* g = picture.image.graphic.get();
      if (g && !area.isEmpty() && fitted_copy) {
        const QSize fitted = FitSize(g->width(), g->height(), area.width(), area.height());
        if (fitted != QSize(g->width(), g->height()) && !fitted.isEmpty()) picture.fitted = fitted_copy(*g, fitted);
      }
    } catch (...) {
      ok = false;  // the viewer's own read will report it
    }
    const qint64 bytes = ok ? HeldBytesOf(picture) : 0;

    lock.lock();
    // The old pointer may dangle by now, so the entry is looked up again. One dropped and listed
    // anew meanwhile is Waiting, does not match, and is read afresh.
    auto same = std::find_if(entries_.begin(), entries_.end(),
                             [&](const Entry& e) { return e.file == file && e.state == Entry::State::Reading; });
    if (same != entries_.end()) {
      if (decode_ != used) {  // the options changed meanwhile: read it again
        same->state = Entry::State::Waiting;
        same->load = BindViewerLoad(NativePath(file), decode_);
      } else if (!ok) {
        same->state = Entry::State::Failed;
      } else if (heldBytes() + bytes > budget_.bytes) {
        same->state = Entry::State::OverBudget;
      } else {
        same->state = Entry::State::Ready;
        same->stamp = stamp;
        same->bytes = bytes;
        same->picture = std::move(picture);
      }
    }
    changed_.notify_all();
    const std::function<void()> notify = on_read_ended_;
    // A picture no longer wanted or over the budget is let go without holding the lock.
    lock.unlock();
    picture = PrefetchedPicture();
    if (notify) notify();
    lock.lock();
  }
}

}  // namespace vistrel
