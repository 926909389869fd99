// Vistrel - picture viewer and organiser.
#include "archive/zlb/zlb_archive.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "archive/zlb/zlb_deflate.h"
#include "archive/zlb/zlb_entry_reader.h"
#include "archive/zlb/zlb_files.h"
#include "archive/zlb/zlb_messages.h"
#include "archive/zlb/zlb_names.h"
#include "archive/zlb/zlb_ordered_work.h"
#include "archive/zlb/zlb_source.h"
#include "util/error.h"
#include "util/file_replacement.h"

namespace vistrel {

namespace {

using zlb::ArchiveTempFile;
using zlb::PreparedSource;
using zlb::ReadOnlyFile;

// Entries up to this size are inflated ahead by ExtractAll's workers, holding at most the budget.
constexpr std::uint64_t kInflateAheadLimit = 64u << 20;
// Four entries of the largest size taken ahead fill it: 4 * 64 MiB = 256 MiB.
constexpr std::uint64_t kInflateAheadBudget = 256u << 20;
// AddFiles' workers hold at most this much of prepared sources waiting for their turn.
constexpr std::uint64_t kPackAheadBudget = 256u << 20;
// The directory is inflated in blocks of this size, one progress point each.
constexpr std::size_t kDirectoryBlock = 4096;
// deflate cannot expand data by more than this factor; bounds the claimed directory size.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// An empty total counts as 0 percent, which also avoids a division by zero. In the default
// rounding mode halves go to the even number: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and
// gives 38.
int Percent(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0;
  return static_cast<int>(std::nearbyint(100.0 * static_cast<double>(done) / static_cast<double>(total)));
}

// A single integer lets two times be compared and subtracted directly: 2 s and 5 ns become
// 2000000005.
std::int64_t Nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// Counts bytes, not characters. RecordFor and LookupNameOfSource must both apply it, or a source
// with a longer name would not be found again under the shortened name it was stored with.
std::string Cut255(const std::string& text) { return text.size() > 255 ? text.substr(0, 255) : text; }

// The folders a stored path adds below the extraction folder `base` must be real folders: a
// symbolic link planted among them would lead the entry somewhere else.
bool AddedFoldersAreReal(const std::string& base, const std::string& dest) {
  if (dest == base) return true;
  // A plain prefix match is not enough: with base "/a/b", the folder "/a/bc" starts with the same
  // characters but lies elsewhere, so a separator must follow. The root is exempt because its own
  // last character is that separator.
  if (dest.compare(0, base.size(), base) != 0 || (base != "/" && dest[base.size()] != '/')) return false;
  // Checks each prefix of dest that ends before a separator or at the end of the string. For base
  // "/x" and dest "/x/a/b" these are "/x/a" and "/x/a/b"; base itself is not examined, so the
  // caller's own folder may be a link.
  for (std::size_t p = base.size() + 1; p <= dest.size(); ++p) {
    if (p < dest.size() && dest[p] != '/') continue;
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it and report the folder behind it.
    if (::lstat(dest.substr(0, p).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  return true;
}

// write may take only part of the block, so the loop goes on with the rest until nothing is left;
// a call interrupted by a signal is simply repeated.
void WriteToFd(int fd, const std::uint8_t* data, std::size_t size, const std::string& target) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, so EIO stands in for it; without this the message could carry
    // the text of an older error.
    if (n <= 0) throw Error(ErrorCode::Io, zlb_msg::UnableToWriteFile(target) + ": " + std::strerror(n < 0 ? errno : EIO));
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

TZLBArchive::TZLBArchive() = default;

TZLBArchive::~TZLBArchive() {
  // Must be set before CloseArchive, whose idle report would otherwise call the owner's OnProgress
  // handler while the object is being destroyed.
  destroying_ = true;
  CloseArchive();
}

// ---- State ------------------------------------------------------------------------------------

void TZLBArchive::RequireOpen() const {
  // A non-empty file_name_ is what marks an archive as open. That includes one made by
  // CreateArchive that has not been written to disk yet.
  if (file_name_.empty()) throw Error(ErrorCode::InvalidArgument, zlb_msg::kNoArchiveOpen);
}

// The percent and idle reports all pass through here, so this one test keeps them silent during
// destruction.
void TZLBArchive::ReportPercent(const std::string& message, int percent) {
  if (!destroying_ && OnProgress) OnProgress(message, percent);
}

void TZLBArchive::ReportProgress(const std::string& message, std::uint64_t done, std::uint64_t total) {
  ReportPercent(message, Percent(done, total));
}

void TZLBArchive::ReportIdle() { ReportPercent(file_name_, 0); }

// Resets the state of the open archive in memory and touches no file. verified_ is deliberately
// kept, since OpenArchive may use it to reopen the same file without reading it again.
void TZLBArchive::CloseArchive() {
  entries_.clear();
  is_new_ = false;
  replace_existing_ = false;
  held_ = zlb::FileIdentity{};
  trailer_ = TZLBTrailer{};
  // Cleared before the idle report, which therefore carries an empty name.
  file_name_.clear();
  ReportIdle();
}

// The previous archive is closed first, and file_name_ is set only after the trailer and directory
// have been accepted. A file that cannot be read thus leaves the object closed, not half open.
bool TZLBArchive::OpenArchive(const std::string& file_name) {
  CloseArchive();
  if (file_name.empty()) return false;
  // Taken before the file is read; RememberVerified compares it with a second stat to notice a
  // change made during the reading.
  struct stat before {};
  if (::stat(file_name.c_str(), &before) != 0) throw Error(ErrorCode::Io, zlb_msg::kArchiveNotFound);

  // A match in ReuseVerified restores trailer_, entries_ and held_ from memory, so the checksum
  // pass over the whole file and the decoding of the directory are both skipped.
  if (!(ReuseVerifiedDirectory && ReuseVerified(file_name))) {
    const ReadOnlyFile file(file_name);
    if (file.Size() < kZlbTrailerSize) throw Error(ErrorCode::Corrupt, zlb_msg::kArchiveCorrupted);
    // The trailer is the last kZlbTrailerSize bytes. Its checksum covers everything before it, the
    // directory included, so the directory is only decoded after its bytes have been checked.
    const std::uint64_t data_end = file.Size() - kZlbTrailerSize;
    std::uint32_t crc = 0;
    if (!zlb::CrcOfFileStart(file, data_end, crc)) throw Error(ErrorCode::Corrupt, zlb_msg::kArchiveCorrupted);
    std::uint8_t raw[kZlbTrailerSize];
    if (file.ReadAt(data_end, raw, sizeof raw) != sizeof raw) throw Error(ErrorCode::Corrupt, zlb_msg::kArchiveCorrupted);
    const TZLBTrailer trailer = DecodeTrailer(raw);
    if (trailer.Crc != crc) throw Error(ErrorCode::Corrupt, zlb_msg::kArchiveCorrupted);
    trailer_ = trailer;
    // LoadDirectory can fail in several ways, running out of memory among them. Each becomes the
    // same Corrupt error, and the members it may have filled are emptied first.
    try {
      LoadDirectory(file);
    } catch (const std::exception&) {
      entries_.clear();
      trailer_ = TZLBTrailer{};
      throw Error(ErrorCode::Corrupt, zlb_msg::kUnreadableFileList);
    }
    RememberVerified(file_name, before);
    // Taken from the file that was actually read rather than from the path, which may name another
    // file by now. Later reads and rebuilds compare against it through RequireHeldFile.
    held_ = file.Identity();
  }
  // Set before the event, so that an OnArchiveOpened handler can already call methods that need an
  // open archive.
  file_name_ = file_name;
  if (OnArchiveOpened) OnArchiveOpened(*this);
  ReportIdle();
  return true;
}

// Reads the directory that trailer_ points to and fills entries_. The number of record bytes comes
// from Count; both the compressed and the plain form end up in the same records buffer.
void TZLBArchive::LoadDirectory(const ReadOnlyFile& file) {
  const TZLBTrailer& t = trailer_;
  // Must come before Count is cast to an unsigned type, where a negative value would turn into a
  // huge one.
  if (t.Count < 0) throw Error(ErrorCode::Corrupt, zlb_msg::kUnreadableFileList);
  const std::uint64_t data_end = file.Size() - kZlbTrailerSize;
  // Keeps the unsigned subtraction below from wrapping around.
  if (t.DirectoryOffset > data_end) throw Error(ErrorCode::Corrupt, zlb_msg::kUnreadableFileList);
  const std::uint64_t available = data_end - t.DirectoryOffset;
  // The bound that follows depends on the form. With 100 bytes available, a compressed directory
  // may claim up to 100 * 1032 + 1024 = 104224 bytes of records, a plain one only 100.
  const std::uint64_t need = static_cast<std::uint64_t>(t.Count) * kZlbEntrySize;
  // The claimed count must be possible for the bytes present before anything is allocated.
  if (t.DirectoryCompressed == 1 ? need > available * kMaxInflateRatio + 1024 : need > available)
    throw Error(ErrorCode::Corrupt, zlb_msg::kUnreadableFileList);

  // The records grow with the bytes really inflated, so a count that junk cannot back up costs
  // no more memory than the junk itself.
  std::vector<std::uint8_t> records;
  if (t.DirectoryCompressed == 1) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw Error(ErrorCode::Codec, zlb_msg::kUnreadableFileList);
    // Releases zlib's state on every way out of this block, including the exceptions thrown in the
    // loop.
    struct End {
      z_stream* z;
      ~End() { inflateEnd(z); }
    } end{&z};
    std::vector<std::uint8_t> input(kDirectoryBlock);
    std::uint64_t in_pos = t.DirectoryOffset;
    std::size_t produced = 0;
    // Ends as soon as the claimed number of bytes is there. For 10000 bytes, rounds that fill
    // their output ask for 4096, 4096 and 1808; an empty directory never enters the loop.
    while (produced < need) {
      if (z.avail_in == 0) {
        const std::size_t got = file.ReadAt(in_pos, input.data(), input.size());
        // The file ran out before the records were complete.
        if (got == 0) throw Error(ErrorCode::Corrupt, zlb_msg::kUnreadableFileList);
        in_pos += got;
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(got);
      }
      const std::size_t want = std::min<std::size_t>(kDirectoryBlock, need - produced);
      // Growing the vector may move its storage, so next_out has to be set again in each round.
      records.resize(produced + want);
      z.next_out = records.data() + produced;
      z.avail_out = static_cast<uInt>(want);
      const int rc = inflate(&z, Z_NO_FLUSH);
      // Z_BUF_ERROR only says that no progress was possible in this call. Output space is offered
      // each time, so the next round helps by supplying more input.
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw Error(ErrorCode::Corrupt, zlb_msg::kUnreadableFileList);
      const std::size_t n = want - z.avail_out;
      produced += n;
      // Cuts the buffer back to the bytes really produced, since inflate may have filled less than
      // was asked for.
      records.resize(produced);
      if (n) ReportProgress(zlb_msg::kExtractingRegistry, produced, need);
      // A stream that ends early cannot supply the remaining records, and calling inflate again
      // would not help.
      if (rc == Z_STREAM_END && produced < need) throw Error(ErrorCode::Corrupt, zlb_msg::kUnreadableFileList);
    }
  } else {
    records.resize(static_cast<std::size_t>(need));  // need <= available: the bytes are there
    if (file.ReadAt(t.DirectoryOffset, records.data(), records.size()) != records.size())
      throw Error(ErrorCode::Corrupt, zlb_msg::kUnreadableFileList);
  }
  entries_.clear();
  entries_.reserve(static_cast<std::size_t>(t.Count));
  // File order is kept, so an entry's index is also its position in the stored directory. The
  // qualified name is needed because the member function DecodeEntry hides the free function here.
  for (std::int32_t i = 0; i < t.Count; ++i) entries_.push_back(vistrel::DecodeEntry(records.data() + i * kZlbEntrySize));
}

// Restores the result of an earlier full check if the path still names the same unchanged file. An
// empty remembered name matches nothing, as OpenArchive turns empty names away before this call.
bool TZLBArchive::ReuseVerified(const std::string& file_name) {
  struct stat st {};
  if (verified_.name != file_name || ::stat(file_name.c_str(), &st) != 0) return false;
  // The change time is compared as well because a program can set the modification time back to an
  // old value, while doing so updates the change time.
  if (st.st_dev != verified_.device || st.st_ino != verified_.inode || st.st_size != verified_.size ||
      Nanoseconds(st.st_mtim) != verified_.mtime_ns || Nanoseconds(st.st_ctim) != verified_.ctime_ns)
    return false;
  trailer_ = verified_.trailer;
  entries_ = verified_.entries;
  // No file is opened on this path, so the identity is filled in from the remembered values.
  held_.device = verified_.device;
  held_.inode = verified_.inode;
  held_.size = verified_.size;
  held_.mtime_ns = verified_.mtime_ns;
  return true;
}

// Keeps the checked trailer and directory for ReuseVerified, but only if the file stayed the same
// while it was read and its last change lies far enough back.
void TZLBArchive::RememberVerified(const std::string& file_name, const struct stat& before) {
  // Emptied first, so each early return leaves nothing remembered rather than an outdated entry.
  verified_ = VerifiedFile{};
  struct stat after {};
  if (::stat(file_name.c_str(), &after) != 0) return;
  const bool unchanged = after.st_dev == before.st_dev && after.st_ino == before.st_ino && after.st_size == before.st_size &&
                         Nanoseconds(after.st_mtim) == Nanoseconds(before.st_mtim) &&
                         Nanoseconds(after.st_ctim) == Nanoseconds(before.st_ctim);
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t newest = std::max(Nanoseconds(after.st_mtim), Nanoseconds(after.st_ctim));
  // File times have limited resolution: a second write soon after the first could leave the same
  // stamps. Were settle_ns_ two seconds, a file changed 1.5 seconds ago would not be remembered. A
  // stamp in the future gives a negative age and is turned down too.
  if (!unchanged || Nanoseconds(now) - newest < settle_ns_) return;
  verified_.name = file_name;
  verified_.device = after.st_dev;
  verified_.inode = after.st_ino;
  verified_.size = after.st_size;
  verified_.mtime_ns = Nanoseconds(after.st_mtim);
  verified_.ctime_ns = Nanoseconds(after.st_ctim);
  verified_.trailer = trailer_;
  verified_.entries = entries_;
}

// Only prepares the state; nothing is written until the first rebuild, so closing before that
// leaves the disk as it was. An empty name, or an existing file without replace_existing, leaves
// the object closed.
void TZLBArchive::CreateArchive(const std::string& file_name, bool replace_existing) {
  CloseArchive();
  if (file_name.empty()) return;
  struct stat st {};
  const bool exists = ::stat(file_name.c_str(), &st) == 0;
  if (exists && !replace_existing) throw Error(ErrorCode::InvalidArgument, zlb_msg::kFileAlreadyExists);
  file_name_ = file_name;
  is_new_ = true;
  replace_existing_ = replace_existing;
  if (OnArchiveOpened) OnArchiveOpened(*this);
}

std::int32_t TZLBArchive::FileCount() const {
  RequireOpen();
  return static_cast<std::int32_t>(entries_.size());
}

// Returns a copy, so the caller's entry stays valid when the archive is rebuilt or closed.
TZLBEntry TZLBArchive::GetEntry(int index) const {
  RequireOpen();
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
    throw Error(ErrorCode::InvalidArgument, zlb_msg::kIndexOutOfBounds);
  return entries_[static_cast<std::size_t>(index)];
}

// Gives the first match in directory order, or -1. The list is a parameter because AddFiles
// searches the directory it is still building, not entries_.
int TZLBArchive::FindLookupName(const std::string& lookup, const std::vector<TZLBEntry>& entries) const {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (zlb::SameLookupName(entries[i].Path + entries[i].Name, lookup)) return static_cast<int>(i);
  return -1;
}

int TZLBArchive::FindFile(const std::string& name) const {
  RequireOpen();
  const std::string folder = zlb::FolderPart(name);
  // With SavePaths the drive is removed, as it is when a path is stored. Otherwise the folder is
  // kept in the lookup, so an entry stored without a path is found by its bare file name.
  return FindLookupName((SavePaths ? zlb::StripDrive(folder) : folder) + zlb::FileNamePart(name), entries_);
}

// Must give exactly the Path + Name that RecordFor would store for the same source. Folder and
// file name are cut separately, so the result can reach 510 bytes.
std::string TZLBArchive::LookupNameOfSource(const std::string& path) const {
  return (SavePaths ? Cut255(zlb::StripDrive(zlb::FolderPart(path))) : std::string()) + Cut255(zlb::FileNamePart(path));
}

// Fills in only the name and path; AppendPrepared adds the offset, sizes, checksum and level once
// the data is written.
TZLBEntry TZLBArchive::RecordFor(const std::string& source_path) const {
  TZLBEntry e;
  e.Name = Cut255(zlb::FileNamePart(source_path));
  if (SavePaths) e.Path = Cut255(zlb::StripDrive(zlb::FolderPart(source_path)));
  return e;
}

// ---- Extraction -------------------------------------------------------------------------------

std::uint32_t TZLBArchive::DecodeEntry(const ReadOnlyFile& file, int index,
                                       const std::function<void(const std::uint8_t*, std::size_t)>& sink,
                                       const zlb::InflatedEntry* ready) {
  const TZLBEntry& e = entries_[static_cast<std::size_t>(index)];
  const std::string phase = zlb_msg::Extracting(e.Name);
  std::uint32_t crc = 0;
  std::uint64_t produced = 0;
  // Both ways of decoding pass their blocks through here, so progress and output are the same for
  // each. The checksum is skipped for an entry inflated ahead, because ready already carries it.
  const auto emit = [&](const std::uint8_t* d, std::size_t n) {
    produced += n;
    if (!ready) crc = zlb::Crc32(crc, d, n);
    ReportProgress(phase, produced, e.Size);
    sink(d, n);
  };
  if (ready) {
    // Inflated ahead on a worker thread: handed out in the same blocks with the same progress.
    for (std::size_t at = 0; at < ready->bytes.size(); at += zlb::kEntryBlock)
      emit(ready->bytes.data() + at, std::min(zlb::kEntryBlock, ready->bytes.size() - at));
    return ready->crc;
  }
  if (!zlb::ReadEntryBytes(file, e, emit)) throw Error(ErrorCode::Corrupt, zlb_msg::FileIsCorrupt(index));
  // The checksum is returned, not judged: the callers compare it with the directory's value if
  // CheckCRC is set.
  return crc;
}

// Both ExtractAll and ExtractFile end here. crc_failure_is_corrupt changes only the wording of the
// error for a wrong checksum, not whether the entry is refused.
void TZLBArchive::ExtractEntryToFolder(const ReadOnlyFile& file, const std::string& folder, int index, bool create_folder,
                                       bool crc_failure_is_corrupt, const zlb::InflatedEntry* ready) {
  const TZLBEntry& e = entries_[static_cast<std::size_t>(index)];
  // An empty folder would put the targets at the file-system root.
  if (folder.empty()) throw Error(ErrorCode::Io, zlb_msg::kUnableToCreateDestination);
  std::string dest = folder;
  if (create_folder) {
    // Adds the entry's stored path when ExtractWithPath is set. Without create_folder the given
    // folder is used as it stands and is not created here.
    dest = zlb::ExtractionFolder(folder, e.Path, ExtractWithPath);
    std::error_code ec;
    if (!dest.empty()) std::filesystem::create_directories(dest, ec);
    // The result of create_directories is not consulted; what counts is whether a folder is there
    // afterwards, whether it was made now or existed before.
    if (dest.empty() || !std::filesystem::is_directory(dest, ec))
      throw Error(ErrorCode::Io, zlb_msg::kUnableToCreateDestination);
    // The base comes from the same function with no stored path, so both strings have the same
    // form and can be compared as prefixes.
    if (!AddedFoldersAreReal(zlb::ExtractionFolder(folder, std::string(), false), dest))
      throw Error(ErrorCode::Io, zlb_msg::kUnableToCreateDestination);
  }
  // Only the file name part of a stored name is used, so nothing lands outside the destination.
  if (!zlb::IsUsableFileName(e.Name)) throw Error(ErrorCode::Corrupt, zlb_msg::UnusableEntryName(index));
  // A separator is added only where it is missing: "/" gives "/a.jpg" and "/tmp/x" gives
  // "/tmp/x/a.jpg".
  const std::string target = dest + (!dest.empty() && dest.back() == '/' ? "" : "/") + zlb::FileNamePart(e.Name);

  struct stat existing {};
  // With lstat a symbolic link of that name counts as existing even if it points to nothing, so
  // the handler is asked about it too.
  const bool exists = ::lstat(target.c_str(), &existing) == 0;
  if (exists && OnReplaceFile) {
    // A handler that leaves the flag alone keeps the existing file. Without a handler the file is
    // replaced without asking.
    bool replace = false;
    OnReplaceFile(target, replace);
    // A declined entry is no error: ExtractAll goes on with the next one, and OnFileExtracted is
    // not called for it.
    if (!replace) return;
  }
  // The archive being read is never replaced, under whatever name the target reaches it.
  if (exists && existing.st_dev == file.Identity().device && existing.st_ino == file.Identity().inode)
    throw Error(ErrorCode::Io, zlb_msg::WouldReplaceArchive(target));
  // The entry goes to a new temporary file renamed over the name: an existing file or a
  // symbolic link of that name is replaced, never opened, and a failed entry changes nothing.
  std::unique_ptr<FileReplacement> out;
  try {
    out = std::make_unique<FileReplacement>(target, ReplaceMode::Extract);
  } catch (const FileError& error) {
    throw Error(ErrorCode::Io, zlb_msg::UnableToCreateFile(target) + ": " + std::strerror(error.os_error()));
  }
  const std::uint32_t crc =
      DecodeEntry(file, index, [&](const std::uint8_t* d, std::size_t n) { WriteToFd(out->fd(), d, n, target); }, ready);
  // Has to come before Commit: the data is still in the temporary file, so a wrong checksum leaves
  // the target name untouched.
  if (CheckCRC && crc != e.Crc)
    throw Error(ErrorCode::Corrupt, crc_failure_is_corrupt ? zlb_msg::FileIsCorrupt(index) : zlb_msg::FileFailedCrc(index));
  try {
    out->Commit();
  } catch (const FileError& error) {
    throw Error(ErrorCode::Io, zlb_msg::UnableToWriteFile(target) + ": " + std::strerror(error.os_error()));
  }
  if (OnFileExtracted) OnFileExtracted(folder + e.Name);
}

// The offsets in entries_ belong to the file that was opened. If another has taken its place, they
// would point at unrelated bytes, so the operation stops here.
void TZLBArchive::RequireHeldFile(const zlb::FileIdentity& identity) const {
  if (!(identity == held_)) throw ArchiveChangedError(ErrorCode::Io, zlb_msg::ArchiveChanged(file_name_));
}

void TZLBArchive::ExtractAll(const std::string& folder) {
  RequireOpen();
  const ReadOnlyFile file(file_name_);
  RequireHeldFile(file.Identity());
  // Compressed entries are inflated ahead on worker threads, within a memory budget; the files
  // are written here, in order, with the events of a one-by-one extraction. An entry that fails
  // ahead is decoded again in its turn, which reports the failure as usual.
  const std::vector<TZLBEntry> entries = entries_;
  // Stored entries have nothing to inflate, and larger ones would take too much memory. Both cost
  // nothing in the budget and get no work ahead. The workers use the local copy of the directory,
  // as an event handler may change entries_ meanwhile.
  const auto ahead = [&entries](std::size_t i) { return !entries[i].Stored && entries[i].Size <= kInflateAheadLimit; };
  zlb::RunOrdered<zlb::InflatedEntry>(
      entries.size(), zlb::WorkerThreads(), kInflateAheadBudget,
      [&](std::size_t i) -> std::uint64_t { return ahead(i) ? entries[i].Size : 0; },
      [&](std::size_t i) { return ahead(i) ? zlb::InflateWhole(file, entries[i]) : zlb::InflatedEntry{}; },
      [&](std::size_t i, zlb::InflatedEntry& inflated) {
        if (i >= entries_.size()) return;  // an event handler closed the archive
        // A null pointer makes DecodeEntry read the entry from the file in its turn.
        ExtractEntryToFolder(file, folder, static_cast<int>(i), true, true, inflated.ok ? &inflated : nullptr);
      });
  ReportIdle();
}

void TZLBArchive::ExtractFile(const std::string& folder, int index) {
  RequireOpen();
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
    throw Error(ErrorCode::InvalidArgument, zlb_msg::kIndexOutOfBounds);
  const ReadOnlyFile file(file_name_);
  RequireHeldFile(file.Identity());
  // The folder is created only when stored paths are wanted; otherwise it is used as given.
  ExtractEntryToFolder(file, folder, index, ExtractWithPath, false);
  ReportIdle();
}

// Appends to whatever stream already holds. The checksum is known only after the last block, so
// when an error is thrown the caller must not use the bytes added by this call.
void TZLBArchive::ExtractToStream(std::vector<std::uint8_t>& stream, int index) {
  RequireOpen();
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
    throw Error(ErrorCode::InvalidArgument, zlb_msg::kIndexOutOfBounds);
  // Held in memory whole: a size no picture reaches is refused before anything is inflated.
  if (entries_[static_cast<std::size_t>(index)].Size > MaxStreamSize)
    throw Error(ErrorCode::Corrupt, zlb_msg::FileIsCorrupt(index));
  // Opened only after the size check, so an oversized entry is refused without any reading.
  const ReadOnlyFile file(file_name_);
  RequireHeldFile(file.Identity());
  const std::uint32_t crc =
      DecodeEntry(file, index, [&](const std::uint8_t* d, std::size_t n) { stream.insert(stream.end(), d, d + n); });
  const TZLBEntry& e = entries_[static_cast<std::size_t>(index)];
  if (CheckCRC && crc != e.Crc) throw Error(ErrorCode::Corrupt, zlb_msg::FileFailedCrc(index));
  if (OnStreamExtracted) OnStreamExtracted(e.Path + e.Name);
  ReportIdle();
}

// ---- Rebuilding -------------------------------------------------------------------------------

void TZLBArchive::AppendPrepared(ArchiveTempFile& temp, PreparedSource& prepared, TZLBEntry& record,
                                 const std::string& source) {
  // Added up in 64 bits and checked before the offset and stored size are cast to the directory's
  // 32-bit fields.
  if (temp.Length() + prepared.StoredSize() > data_region_limit_)
    throw Error(ErrorCode::TooLarge, zlb_msg::ArchiveTooLarge(source));
  // The current length is where the data is about to go, so it has to be read before anything is
  // appended.
  record.Offset = static_cast<std::uint32_t>(temp.Length());
  record.Size = prepared.size;
  record.Crc = prepared.crc;
  record.StoredSize = static_cast<std::uint32_t>(prepared.StoredSize());
  record.Stored = prepared.stored ? 1 : 0;
  // Data kept uncompressed is recorded with level 0, whatever level is set for the archive.
  record.Level = prepared.stored ? 0 : static_cast<std::uint8_t>(CompressionLevel);
  // A prepared source has its data either in bytes or, if spill is set, in a file; the second form
  // is copied in blocks below.
  if (!prepared.spill) {
    temp.Append(prepared.bytes.data(), prepared.bytes.size());
    return;
  }
  std::FILE* spill = prepared.spill.get();
  // Reading must begin at the start, wherever the position of the spill file was left.
  if (std::fseek(spill, 0, SEEK_SET) != 0) throw Error(ErrorCode::Io, zlb_msg::UnableToOpenFile(source));
  std::vector<std::uint8_t> block(1 << 20);
  std::uint64_t left = prepared.spill_size;
  // Copies exactly spill_size bytes in blocks of 1 MiB: 2.5 MiB take two full blocks and one of
  // half the size. A short read is an error, since the directory already records the full size.
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    if (std::fread(block.data(), 1, want, spill) != want) throw Error(ErrorCode::Io, zlb_msg::UnableToOpenFile(source));
    temp.Append(block.data(), want);
    left -= want;
  }
}

// Completes the temporary archive with the directory and then the trailer. It must follow the last
// entry, because the directory's start is simply the current length.
void TZLBArchive::WriteDirectory(ArchiveTempFile& temp, const std::vector<TZLBEntry>& entries, const std::string& what) {
  const std::uint64_t start = temp.Length();
  if (start > data_region_limit_) throw Error(ErrorCode::TooLarge, zlb_msg::ArchiveTooLarge(what));
  std::vector<std::uint8_t> records(entries.size() * kZlbEntrySize);
  for (std::size_t i = 0; i < entries.size(); ++i) EncodeEntry(entries[i], records.data() + i * kZlbEntrySize);

  TZLBTrailer trailer;
  trailer.Count = static_cast<std::int32_t>(entries.size());
  trailer.Fixed = 1;
  trailer.DirectoryOffset = static_cast<std::uint32_t>(start);
  std::vector<std::uint8_t> packed;
  // If compression fails, the records are written as they are and the partial output in packed is
  // dropped. LoadDirectory reads both forms.
  bool compressed = true;
  try {
    zlb::DeflateStream deflater(ZlibLevelFor(CompressionLevel));
    deflater.Write(
        records.data(), records.size(), true,
        [&](const std::uint8_t* d, std::size_t n) { packed.insert(packed.end(), d, d + n); },
        [&] { ReportPercent(zlb_msg::kWritingRegistry, 0); });
  } catch (const Error&) {
    compressed = false;
  }
  if (compressed) {
    temp.Append(packed.data(), packed.size());
    trailer.DirectorySize = static_cast<std::uint32_t>(packed.size());
    trailer.DirectoryCompressed = 1;
  } else {
    temp.Append(records.data(), records.size());
  }
  // Taken after the directory and before the trailer, because OpenArchive computes its checksum
  // over exactly that range.
  trailer.Crc = temp.Crc();
  std::uint8_t raw[kZlbTrailerSize];
  EncodeTrailer(trailer, raw);
  temp.Append(raw, sizeof raw);
}

void TZLBArchive::Reopen() {
  // A copy is needed: OpenArchive takes its argument by reference and closes first, which would
  // empty file_name_ under it.
  const std::string name = file_name_;
  OpenArchive(name);
}

// Returns the locked archive, or null only for a new archive with no file to replace. Callers keep
// the result until the new file is in place, and rebuilds of an existing archive also copy the
// kept data from it.
std::unique_ptr<ReadOnlyFile> TZLBArchive::LockForRebuild() {
  if (is_new_) {
    // A new archive that replaces an existing file locks that file, so that no rebuild of it
    // interleaves; a brand-new one has nothing to lock.
    struct stat st {};
    if (!replace_existing_ || ::stat(file_name_.c_str(), &st) != 0) return nullptr;
    auto old = std::make_unique<ReadOnlyFile>(file_name_);
    if (!old->LockExclusive(lock_wait_ms_)) throw Error(ErrorCode::Io, zlb_msg::ArchiveBusy(file_name_));
    zlb::RemoveStaleTempFiles(file_name_);
    return old;
  }
  auto old = std::make_unique<ReadOnlyFile>(file_name_);
  if (!old->LockExclusive(lock_wait_ms_)) throw Error(ErrorCode::Io, zlb_msg::ArchiveBusy(file_name_));
  // The lock may have been won on a file another rebuild replaced meanwhile, or the file changed
  // in place: either way the held directory no longer describes it.
  RequireHeldFile(old->CurrentIdentity());
  // The check above looks at the locked file, this one at what the path names now. A rename over
  // the path leaves the locked file's content as it was, so the path has to be looked up as well.
  zlb::FileIdentity now;
  if (!zlb::IdentityOfPath(file_name_, now)) throw ArchiveChangedError(ErrorCode::Io, zlb_msg::ArchiveChanged(file_name_));
  RequireHeldFile(now);
  // Every rebuild makes its temporary file under this lock, so any found now is left over.
  zlb::RemoveStaleTempFiles(file_name_);
  return old;
}

std::unique_ptr<ArchiveTempFile> TZLBArchive::NewTempFile(bool create_new) const {
  return std::make_unique<ArchiveTempFile>(file_name_, create_new);
}

void TZLBArchive::Replace(ArchiveTempFile& temp, const ReadOnlyFile* locked) {
  // A new archive is exempt: held_ was reset by CreateArchive, so there is no earlier identity to
  // compare with.
  if (locked && !is_new_) {
    // A last look before the rename: programs that ignore the lock may have changed the file.
    zlb::FileIdentity now;
    if (!zlb::IdentityOfPath(file_name_, now)) throw ArchiveChangedError(ErrorCode::Io, zlb_msg::ArchiveChanged(file_name_));
    RequireHeldFile(now);
  }
  temp.Commit();
}

void TZLBArchive::ReplaceAndReopen(ArchiveTempFile& temp, const ReadOnlyFile* locked) {
  Replace(temp, locked);
  // The archive exists on disk from here on, so later rebuilds must lock and copy it like any
  // other.
  is_new_ = false;
  replace_existing_ = false;
  // Reads the written file back, so entries_, trailer_ and held_ describe the new file and not the
  // replaced one.
  Reopen();
}

void TZLBArchive::AddFile(const std::string& source_path) {
  RequireOpen();
  // Checked before the source is read, so a name that is already present costs no compression.
  if (FindLookupName(LookupNameOfSource(source_path), entries_) >= 0)
    throw Error(ErrorCode::InvalidArgument, zlb_msg::kFileAlreadyExists);
  const std::string phase = zlb_msg::Updating(source_path);
  // Compression runs before the lock is taken, so other programs are kept waiting only for the
  // copying and writing.
  PreparedSource prepared =
      zlb::PrepareFile(source_path, ZlibLevelFor(CompressionLevel), [&](int percent) { ReportPercent(phase, percent); });
  const auto old = LockForRebuild();
  const auto temp = NewTempFile(!old);
  // Copies the data region unchanged and leaves out the old directory and trailer. With a
  // directory at 5000, bytes 0 to 4999 are copied, the existing offsets stay valid and the new
  // entry starts at 5000. A non-new archive always comes with a locked file, so old is not null
  // here.
  if (!is_new_) temp->AppendFrom(*old, 0, trailer_.DirectoryOffset, zlb_msg::UnableToOpenFile(file_name_));
  std::vector<TZLBEntry> entries = entries_;
  TZLBEntry record = RecordFor(source_path);
  AppendPrepared(*temp, prepared, record, source_path);
  entries.push_back(record);
  WriteDirectory(*temp, entries, source_path);
  ReplaceAndReopen(*temp, old.get());
}

void TZLBArchive::ListFolderFiles(const std::string& folder, std::vector<std::string>& list) {
  std::vector<std::filesystem::directory_entry> children;
  std::error_code ec;
  // A folder that cannot be opened gives an empty iteration here and adds nothing.
  for (const auto& child : std::filesystem::directory_iterator(folder, ec)) children.push_back(child);
  // The order in which a file system lists a folder is unspecified; sorting by name makes the
  // order of the entries repeatable.
  std::sort(children.begin(), children.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  const std::string base = (!folder.empty() && folder.back() == '/') ? folder : folder + "/";
  for (const auto& child : children) {
    const std::string path = base + child.path().filename().string();
    if (child.is_directory(ec)) {
      if (RecursePaths) ListFolderFiles(path, list);
      // The folder follows its own contents in the list. AddFiles later drops the folder paths and
      // keeps the files.
      if (SavePaths) list.push_back(path);
    } else {
      list.push_back(path);
    }
  }
}

void TZLBArchive::AddFiles(std::vector<std::string>& list) {
  RequireOpen();
  std::vector<std::string> files;
  std::vector<std::string> appended;
  std::error_code ec;
  // Files named directly come first, in list order, followed by the contents of the folders.
  // Without RecursePaths a folder in the list adds nothing.
  for (const std::string& item : list) {
    if (std::filesystem::is_directory(item, ec)) {
      if (RecursePaths) ListFolderFiles(item, appended);
    } else {
      files.push_back(item);
    }
  }
  for (const std::string& item : appended)
    if (!std::filesystem::is_directory(item, ec)) files.push_back(item);

  // Unlike in AddFile, the lock is held while the sources are compressed, because the results go
  // straight into the temporary file as they become ready.
  const auto old = LockForRebuild();
  const auto temp = NewTempFile(!old);
  if (!is_new_) temp->AppendFrom(*old, 0, trailer_.DirectoryOffset, zlb_msg::UnableToOpenFile(file_name_));
  std::vector<TZLBEntry> entries = entries_;

  // Sources are read and compressed on worker threads; results are taken strictly in list
  // order, so the bytes and the events are those of a one-by-one build. The workers go on past a
  // large source while it is being compressed, as far as the memory budget allows.
  struct Job {
    PreparedSource prepared;
    // Progress is recorded on the worker and replayed when the source's turn comes, so handlers
    // are not called from worker threads.
    std::vector<int> percents;
    // A failure is carried as data for the same reason: it is logged or thrown in the source's
    // turn, after the events of the ones before it.
    bool failed = false;
    ErrorCode code = ErrorCode::Io;
    std::string message;
  };
  std::vector<std::uint64_t> held(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    // An unknown size counts as 0 in the budget; a source that cannot be read is dealt with when
    // PrepareFile fails on it. A 10 MiB source within the in-memory limit counts as 20 MiB.
    std::error_code size_error;
    const std::uintmax_t size = std::filesystem::file_size(files[i], size_error);
    // A source is held in memory twice at most (its bytes and their zlib stream).
    held[i] = size_error ? 0 : 2 * std::min<std::uint64_t>(size, zlb::kInMemorySourceLimit);
  }
  // Worked out once on this thread, so the workers need not read the CompressionLevel member.
  const int level = ZlibLevelFor(CompressionLevel);
  zlb::RunOrdered<Job>(
      files.size(), zlb::WorkerThreads(), kPackAheadBudget, [&held](std::size_t i) { return held[i]; },
      [&files, level](std::size_t i) {
        Job job;
        try {
          job.prepared = zlb::PrepareFile(files[i], level, [&job](int percent) { job.percents.push_back(percent); });
        } catch (const Error& e) {
          job.failed = true;
          job.code = e.code();
          job.message = e.what();
        } catch (const std::exception& e) {
          job.failed = true;
          job.message = e.what();
        }
        return job;
      },
      [&](std::size_t i, Job& job) {
        const std::string& item = files[i];
        // Searches the list being built, so a source named twice in the same call is noticed too.
        if (FindLookupName(LookupNameOfSource(item), entries) >= 0 && OnErrorLogged)
          OnErrorLogged(zlb_msg::AlreadyInArchive(item));
        const std::string phase = zlb_msg::Updating(item);
        for (int percent : job.percents) ReportPercent(phase, percent);
        if (job.failed) {
          // An oversized source ends the whole build, and the archive stays as it was because the
          // temporary file is not committed. Other failures are logged and only that source is
          // left out.
          if (job.code == ErrorCode::TooLarge) throw Error(ErrorCode::TooLarge, job.message);
          if (OnErrorLogged) OnErrorLogged(zlb_msg::UnableToOpenFile(item));
          return;
        }
        TZLBEntry record = RecordFor(item);
        AppendPrepared(*temp, job.prepared, record, item);
        entries.push_back(record);
      });
  WriteDirectory(*temp, entries, file_name_);
  ReplaceAndReopen(*temp, old.get());
  // Reached only on success; after an exception the caller still has its list.
  list.clear();
}

// Rebuilds the archive with one entry's data exchanged. Order, names and paths stay the same, but
// offsets behind the entry move if its stored size differs.
void TZLBArchive::UpdateEntry(int index, PreparedSource& prepared, const std::string& source) {
  const auto old = LockForRebuild();
  // Null means a new archive with no file behind it, so there is no entry data to copy.
  if (!old) throw Error(ErrorCode::Io, zlb_msg::UnableToOpenFile(file_name_));
  const auto temp = NewTempFile(false);
  std::vector<TZLBEntry> entries = entries_;
  const std::string unreadable = zlb_msg::UnableToOpenFile(file_name_);
  // Entries are laid end to end. With stored sizes 100, 200 and 50, replacing the second by 120
  // bytes gives the offsets 0, 100 and 220.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    TZLBEntry& e = entries[i];
    if (static_cast<int>(i) == index) {
      AppendPrepared(*temp, prepared, e, source);
      continue;
    }
    // Must be read before AppendFrom, which needs the old e.Offset and makes the file longer; only
    // then is e.Offset overwritten.
    const std::uint64_t offset = temp->Length();
    if (offset > data_region_limit_) throw Error(ErrorCode::TooLarge, zlb_msg::ArchiveTooLarge(source));
    temp->AppendFrom(*old, e.Offset, e.StoredSize, unreadable);
    e.Offset = static_cast<std::uint32_t>(offset);
  }
  WriteDirectory(*temp, entries, source);
  ReplaceAndReopen(*temp, old.get());
}

void TZLBArchive::UpdateFile(const std::string& source_path, int index) {
  RequireOpen();
  // The index must belong to the first entry with this source's name. The separate test for a
  // negative index is needed because a failed search gives -1, which would equal an index of -1.
  if (FindLookupName(LookupNameOfSource(source_path), entries_) != index || index < 0)
    throw Error(ErrorCode::InvalidArgument, zlb_msg::kFileNotFoundInArchive);
  const std::string phase = zlb_msg::Updating(source_path);
  PreparedSource prepared =
      zlb::PrepareFile(source_path, ZlibLevelFor(CompressionLevel), [&](int percent) { ReportPercent(phase, percent); });
  UpdateEntry(index, prepared, source_path);
}

// The name only selects the entry; the new data comes from memory. Otherwise it takes the same
// path as UpdateFile.
void TZLBArchive::UpdateFromStream(const std::string& name, const std::vector<std::uint8_t>& stream) {
  RequireOpen();
  const int index = FindLookupName(LookupNameOfSource(name), entries_);
  if (index < 0) throw Error(ErrorCode::InvalidArgument, zlb_msg::kFileNotFoundInArchive);
  const std::string phase = zlb_msg::Updating(name);
  PreparedSource prepared =
      zlb::PrepareBytes(stream, name, ZlibLevelFor(CompressionLevel), [&](int percent) { ReportPercent(phase, percent); });
  UpdateEntry(index, prepared, name);
}

// Names that were found are taken out of the caller's list, so what remains afterwards are those
// without a match. For entries a, b, c and names b, x, the entry b goes and x stays in the list.
void TZLBArchive::DeleteFiles(std::vector<std::string>& names) {
  RequireOpen();
  try {
    std::vector<TZLBEntry> entries = entries_;
    std::vector<std::string> lookups;
    // Parallel to names: position j in both stands for the same request, so the two are always
    // erased together.
    for (const std::string& n : names) lookups.push_back(zlb::StripDrive(zlb::FolderPart(n)) + zlb::FileNamePart(n));
    for (std::size_t i = 0; i < entries.size();) {
      bool removed = false;
      for (std::size_t j = 0; j < lookups.size(); ++j) {
        if (!zlb::SameLookupName(entries[i].Path + entries[i].Name, lookups[j])) continue;
        // Each name is used up by the first entry it matches, so it removes one entry at most.
        names.erase(names.begin() + static_cast<std::ptrdiff_t>(j));
        lookups.erase(lookups.begin() + static_cast<std::ptrdiff_t>(j));
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
        break;
      }
      // After an erase the next entry has moved to position i, so i advances only when nothing was
      // removed.
      if (!removed) ++i;
    }
    const auto old = LockForRebuild();
    if (!old) throw Error(ErrorCode::Io, zlb_msg::UnableToOpenFile(file_name_));
    const auto temp = NewTempFile(false);
    const std::string unreadable = zlb_msg::UnableToOpenFile(file_name_);
    // The kept entries are copied one after another and given new offsets, so removed data leaves
    // no gaps in the new file.
    for (TZLBEntry& e : entries) {
      const std::uint64_t offset = temp->Length();
      temp->AppendFrom(*old, e.Offset, e.StoredSize, unreadable);
      e.Offset = static_cast<std::uint32_t>(offset);
    }
    WriteDirectory(*temp, entries, file_name_);
    // Replace is called without the reopening, which follows after the try block; a failure in
    // that last step therefore does not run the recovery below.
    Replace(*temp, old.get());
    is_new_ = false;
    replace_existing_ = false;
  } catch (...) {
    // The directory in memory must again describe the file: unchanged, or changed by another
    // program, which is then what the caller sees next.
    if (!is_new_) {
      // An error here is swallowed so that the caller gets the original one. If the file cannot be
      // read again, the archive stays closed.
      try {
        Reopen();
      } catch (const std::exception&) {
      }
    }
    throw;
  }
  Reopen();
}

}  // namespace vistrel
