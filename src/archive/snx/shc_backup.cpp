// Vistrel - picture viewer and organiser.
// TSHCArchive::Backup: expanding the list, then writing header, file list and members.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "archive/snx/archive_flag.h"
#include "archive/snx/block_pipeline.h"
#include "archive/snx/dos_time.h"
#include "archive/snx/expand_list.h"
#include "archive/snx/shc_archive.h"
#include "archive/snx/snx_format.h"
#include "archive/snx/snx_messages.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

using snx::kBlockSize;

// A failure that ends the backup with an error code.
struct BackupFailure {
  int code;
  std::string file;
};
// The user stopped the backup (OnProgress or OnNeedDisk answered Continue = False).
struct BackupStopped {};

// The numbers are zlib's own levels: 0 stores without compressing, 9 is the strongest and -1
// selects zlib's default.
int ZlibLevel(TCompressionLevel level) {
  switch (level) {
    case TCompressionLevel::clFastest: return 1;
    case TCompressionLevel::clNone: return 0;
    case TCompressionLevel::clDefault: return -1;
    case TCompressionLevel::clMax: return 9;
  }
  return 9;
}

std::string TrimBlanks(const std::string& text) {
  std::size_t start = 0, end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(start, end - start);
}

// Where the set's bytes go: the first volume, then any continuation volumes. A continuation is
// written to a temporary file beside its final name and renamed only when the whole set is done.
class SetOutput {
 public:
  // The first file and the stream are borrowed and never closed here; only continuation files are
  // owned. With a stream given, `first` may be null.
  SetOutput(std::FILE* first, std::ostream* stream, std::string set_path)
      : file_(first), stream_(stream), set_path_(std::move(set_path)) {}
  // Clears up after a set that was not completed: continuation files still open are closed, and
  // those not yet renamed are deleted.
  ~SetOutput() {
    for (Continuation& c : continuations_) {
      if (c.file) std::fclose(c.file);
      if (!c.committed) ::unlink(c.temp.c_str());
    }
  }
  SetOutput(const SetOutput&) = delete;
  SetOutput& operator=(const SetOutput&) = delete;

  void Write(const void* data, std::size_t size) {
    if (size == 0) return;
    const bool ok = stream_ ? static_cast<bool>(stream_->write(static_cast<const char*>(data), static_cast<std::streamsize>(size)))
                            : std::fwrite(data, 1, size, file_) == size;
    if (!ok) throw BackupFailure{snx_msg::kCannotWriteArchive, set_path_};
    // Counts the bytes of the current volume only, headers and markers included, for the size test
    // in Backup.
    volume_length_ += size;
  }
  void WriteInt32(std::int32_t value) {
    std::string raw;
    snx::PutLe32(raw, value);
    Write(raw.data(), raw.size());
  }
  void WriteName(const std::string& name) {
    WriteInt32(static_cast<std::int32_t>(name.size()));
    Write(name.data(), name.size());
  }
  bool CanSplit() const { return stream_ == nullptr; }
  std::uint64_t VolumeLength() const { return volume_length_; }

  void StartVolume(int number) {
    const std::string final_name = snx::VolumeFileName(set_path_, number);
    const std::filesystem::path target(final_name);
    // The temporary file lies in the target's own folder, so that the later rename stays within
    // one file system.
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    Continuation c;
    c.final_name = final_name;
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw BackupFailure{snx_msg::kCannotWriteArchive, final_name};
    c.temp = pattern;
    c.file = ::fdopen(fd, "wb");
    if (!c.file) {
      ::close(fd);
      ::unlink(c.temp.c_str());
      throw BackupFailure{snx_msg::kCannotWriteArchive, final_name};
    }
    continuations_.push_back(std::move(c));
    // The volume before stays open: earlier continuations wait for CommitVolumes, and the first
    // file belongs to the caller.
    file_ = continuations_.back().file;
    volume_length_ = 0;
  }

  // Puts the finished continuation volumes under their names.
  void CommitVolumes() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (Continuation& c : continuations_) {
      std::FILE* f = c.file;
      // Cleared before the close, so that the destructor does not close the file again if a step
      // below fails.
      c.file = nullptr;
      // mkostemp makes files only their owner can use, so the usual rights are given here: with a
      // mask of 022, 0666 becomes 0644. Flushing comes before fsync, which does not see bytes
      // still in the stdio buffer.
      const bool ok = std::fflush(f) == 0 && ::fchmod(::fileno(f), 0666 & ~mask) == 0 && ::fsync(::fileno(f)) == 0;
      if (std::fclose(f) != 0 || !ok) throw BackupFailure{snx_msg::kCannotWriteArchive, c.final_name};
      if (std::rename(c.temp.c_str(), c.final_name.c_str()) != 0)
        throw BackupFailure{snx_msg::kCannotWriteArchive, c.final_name};
      c.committed = true;
    }
  }

 private:
  struct Continuation {
    std::string final_name;
    std::string temp;
    std::FILE* file = nullptr;
    bool committed = false;
  };
  std::FILE* file_;
  std::ostream* stream_;
  std::string set_path_;
  std::uint64_t volume_length_ = 0;
  std::vector<Continuation> continuations_;
};

// Size and time are those found before writing starts and serve the total and the file list. The
// member itself is read to its actual end and dated from the opened file.
struct Source {
  std::string path;  // as found
  std::string name;  // as stored: the path with blanks trimmed
  std::uint64_t size = 0;
  std::int32_t file_time = 0;
};

// A file read block by block; a failure to read is error 1 naming the file.
class SourceFile {
 public:
  explicit SourceFile(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      // The destructor does not run when the constructor throws, so the descriptor is closed here.
      if (fd_ >= 0) ::close(fd_);
      throw BackupFailure{snx_msg::kCannotReadFile, path};
    }
    mtime_ = st.st_mtim.tv_sec;
  }
  ~SourceFile() { ::close(fd_); }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  std::time_t ModificationTime() const { return mtime_; }
  // Gathers short reads until the block is full, so only the last block of a file can be shorter
  // than kBlockSize. A return of 0 means the end.
  std::size_t ReadBlock(std::uint8_t* buffer) {
    std::size_t got = 0;
    while (got < kBlockSize) {
      const ssize_t n = ::read(fd_, buffer + got, kBlockSize - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw BackupFailure{snx_msg::kCannotReadFile, path_};
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::time_t mtime_ = 0;
};

}  // namespace

bool TSHCArchive::Backup(const std::vector<std::string>& list, const std::string& archive) {
  ClearError();
  const bool to_stream = archive == snx::kStreamName;

  snx::ExpandContext context;
  context.incremental = backup_mode_ == TBackupMode::bmIncremental;
  if (!to_stream) {
    std::error_code ec;
    context.archive_path = std::filesystem::absolute(archive, ec).string();
    struct stat st {};
    // An archive that already exists is excluded by identity, which also catches it under another
    // path or through a hard link.
    if (::stat(archive.c_str(), &st) == 0) context.excluded.insert({st.st_dev, st.st_ino});
  }
  for (const std::string& item : list) snx::ExpandFileSpec(item, context);

  bool go_on = true;
  if (OnProgress) OnProgress(std::string(), 0, go_on);

  std::vector<Source> sources;
  std::uint64_t total = 0;
  for (const std::string& path : context.files) {
    struct stat st {};
    // A file that has vanished since the expansion is left out without an error.
    if (::stat(path.c_str(), &st) != 0) continue;
    Source s;
    s.path = path;
    s.name = TrimBlanks(path);
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.file_time = snx::DosTimeFromUnix(st.st_mtim.tv_sec);
    total += s.size;
    sources.push_back(std::move(s));
  }
  // The file list is kept in memory: no temporary file is needed to hold it.
  std::string file_list;
  if (SaveFileID) {
    // One line for each file: a file "/p/a.jpg" with time 7 and size 120 gives the name, a tab,
    // then "7=120".
    for (const Source& s : sources)
      file_list += s.name + "\t" + std::to_string(s.file_time) + "=" + std::to_string(s.size) + "\r\n";
    // The list is written as a member too, so its bytes count towards the progress.
    total += file_list.size();
  }

  bool completed = false;
  std::uint64_t done = 0;
  std::vector<std::string> stored;  // their archive attributes are cleared once the set exists
  // hardware_concurrency may answer 0 when the number is not known; at least one thread is used
  // then.
  const int threads = CompressionThreads > 0 ? CompressionThreads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Serves both kinds of output. It writes the header, the file list if wanted, the members and
  // the end record, and leaves by exception when something fails or the user stops.
  const auto write_set = [&](SetOutput& out) {
    std::unique_ptr<snx::BlockPipeline> pipeline;
    try {
      pipeline = std::make_unique<snx::BlockPipeline>(ZlibLevel(CompressionLevel), threads);
    } catch (const snx::ZlibFailure&) {
      throw BackupFailure{snx_msg::kCompressionError, archive};
    }
    out.WriteName(BackupTitle);
    // The header field has 32 bits, so larger totals are held at its maximum; the progress goes on
    // using the full number.
    out.WriteInt32(static_cast<std::int32_t>(std::min<std::uint64_t>(total, INT32_MAX)));
    out.WriteInt32(static_cast<std::int32_t>(std::min<std::size_t>(context.files.size(), INT32_MAX)));
    int volume = 1;

    // Writes one member's data from `read`, closing volumes between blocks when they are full.
    const auto write_data = [&](const std::string& file, const snx::BlockPipeline::Reader& read) {
      out.Write(snx::kMarker, sizeof snx::kMarker);
      int block = 0;
      const bool finished = pipeline->Run(read, [&](std::int32_t length, const std::uint8_t* bytes, std::size_t input) {
        // A volume is changed only after a member's first block, so a name always has data beside
        // it. The length is tested before a block is written, so the block that crosses the limit
        // still goes into the current volume. When MaxSize is not above the margin the limit
        // becomes 0, and each further block of a member opens a new volume.
        if (block > 0 && out.CanSplit() && MaxSize > 0 &&
            static_cast<std::int64_t>(out.VolumeLength()) >= std::max<std::int64_t>(0, MaxSize - snx::kVolumeMargin)) {
          // Volume numbers have three digits in the continuation record, so 999 is the last.
          if (volume >= 999) throw BackupFailure{snx_msg::kCannotWriteArchive, archive};
          ++volume;
          // Zero ends the blocks in this volume, and the record after it tells SetWalker::ReadData
          // to go on in the next file instead of finishing the member.
          out.WriteInt32(0);
          out.WriteName(std::string(snx::kNextDisk) + snx::VolumeNumberText(volume));
          bool insert = true;
          // Asked before StartVolume, so a refusal leaves no new temporary file to remove.
          if (OnNeedDisk) OnNeedDisk(snx::VolumeNumberText(volume), insert);
          if (!insert) return false;
          out.StartVolume(volume);
          // The reader expects the marker again at the start of each continuation, before the next
          // block length.
          out.Write(snx::kMarker, sizeof snx::kMarker);
        }
        out.WriteInt32(length);
        // A positive length is the size of the compressed bytes. Otherwise the block is stored as
        // it is, and its size is the number of bytes read.
        out.Write(bytes, length > 0 ? static_cast<std::size_t>(length) : input);
        // Counts bytes before compression, the same measure as `total`.
        done += input;
        ++block;
        return Progress(file, done, total);
      });
      if (!finished) throw BackupStopped{};
      out.WriteInt32(0);
    };

    if (SaveFileID) {
      out.WriteName(snx::kFileListName);
      out.WriteInt32(snx::DosTimeFromUnix(Now()));
      std::size_t offset = 0;
      // Hands the list out like a file: 20,000 bytes come as 16,384, then 3,616, then 0 for the
      // end.
      write_data(snx::kFileListName, [&](std::uint8_t* buffer) {
        const std::size_t n = std::min(kBlockSize, file_list.size() - offset);
        std::copy_n(file_list.data() + offset, n, buffer);
        offset += n;
        return n;
      });
    }
    for (const Source& s : sources) {
      struct stat st {};
      // Tested before the name goes out, as a name once written must be followed by its data. A
      // file that is there but cannot be opened ends the whole backup.
      if (::stat(s.path.c_str(), &st) != 0) continue;  // gone since the list was made
      out.WriteName(s.name);
      SourceFile source(s.path);
      out.WriteInt32(snx::DosTimeFromUnix(source.ModificationTime()));
      write_data(s.path, [&source](std::uint8_t* buffer) { return source.ReadBlock(buffer); });
      stored.push_back(s.path);
    }
    // A name length of zero is the end record, where NextMember returns false.
    out.WriteInt32(0);
  };

  try {
    if (to_stream) {
      if (!Stream) throw BackupFailure{snx_msg::kCannotWriteArchive, archive};
      SetOutput out(nullptr, Stream, archive);
      write_set(out);
      if (!Stream->flush()) throw BackupFailure{snx_msg::kCannotWriteArchive, archive};
    } else {
      WriteFileAtomically(archive, [&](std::FILE* f) {
        // Lives inside the callback, so on an exception its destructor has removed the temporary
        // continuation volumes before WriteFileAtomically deals with the first file.
        SetOutput out(f, nullptr, archive);
        write_set(out);
        // Continuations get their names while the first volume is still being written by
        // WriteFileAtomically, so a failure here also keeps the new first volume from being
        // completed.
        out.CommitVolumes();
      });
    }
    completed = true;
    // Reached only when the set is complete; after a failure or a stop the attributes stay set,
    // and the next incremental backup takes the same files again.
    if (SetArchiveFlag)
      for (const std::string& path : stored) snx::ClearArchiveFlag(path);
  } catch (const BackupFailure& failure) {
    error_code_ = failure.code;
    error_file_ = failure.file;
  } catch (const BackupStopped&) {
  } catch (const snx::ZlibFailure&) {
    error_code_ = snx_msg::kCompressionError;
    error_file_ = archive;
  } catch (const Error&) {
    // Other errors, such as those from WriteFileAtomically, are reported as a failure to write the
    // archive.
    error_code_ = snx_msg::kCannotWriteArchive;
    error_file_ = archive;
  }

  bool ignored = true;
  // Sent after success, failure and stop alike, so a progress display can close; the answer no
  // longer matters.
  if (OnProgress) OnProgress(std::string(), 100, ignored);
  // A stop by the user sets no code, so Backup then returns false without calling OnError.
  if (error_code_ != 0) ReportError(error_code_, error_file_);
  return completed;
}

}  // namespace vistrel
