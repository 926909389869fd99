// Vistrel - picture viewer and organiser.
// TZLBArchive: the single-file container of image libraries (".iLib") and matrix files.
//
// Layout: the entries' stored bytes back to back from offset 0, then the directory (532-byte
// records, normally one zlib stream), then a 36-byte trailer whose CRC-32 covers everything
// before it. Every change builds the complete new archive in a temporary file in the archive's
// folder and renames it over the archive in one step, so the old archive stays intact until the
// new one is finished. A rebuild holds an exclusive lock on the archive file and goes ahead only
// while the file is still the one whose directory is held; links are written through and the
// file keeps its permissions. Failures throw vistrel::Error with the texts of zlb_messages.h.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/zlb/zlb_files.h"
#include "archive/zlb/zlb_records.h"
#include "util/error.h"

namespace vistrel {

namespace zlb {
struct PreparedSource;
struct InflatedEntry;
}  // namespace zlb

// The archive file is no longer the one whose directory is held: another program changed or
// replaced it since it was opened. Nothing was written or extracted; open it again to go on.
class ArchiveChangedError : public Error {
 public:
  using Error::Error;
};

class TZLBArchive {
 public:
  TZLBArchive();
  virtual ~TZLBArchive();
  TZLBArchive(const TZLBArchive&) = delete;
  TZLBArchive& operator=(const TZLBArchive&) = delete;

  // Settings.
  TFileCompressionLevel CompressionLevel = TFileCompressionLevel::fcDefault;
  bool ExtractWithPath = false;  // extraction appends the entry's Path to the destination
  bool CheckCRC = false;         // extraction compares the CRC-32 of the extracted bytes
  bool SavePaths = false;        // adding records the source's folder (less the drive)
  bool RecursePaths = false;     // AddFiles replaces a listed folder by its files
  // Opening the same unchanged file again (same size, modification time and inode) reuses the
  // directory and CRC verified last time instead of reading the whole file.
  bool ReuseVerifiedDirectory = true;
  // ExtractToStream refuses (as a corrupt entry) an entry whose size is above this, before it
  // inflates anything; the viewer sets it to the largest picture file it can hold.
  std::uint64_t MaxStreamSize = UINT64_MAX;

  // Events.
  std::function<void(const std::string& file, bool& replace)> OnReplaceFile;
  std::function<void(const std::string& file)> OnFileExtracted;
  std::function<void(TZLBArchive& archive)> OnArchiveOpened;
  std::function<void(const std::string& path_and_name)> OnStreamExtracted;
  std::function<void(const std::string& message)> OnErrorLogged;
  std::function<void(const std::string& message, int percent)> OnProgress;

  // Opens an archive (closing any open one). An empty name leaves none open and returns false.
  bool OpenArchive(const std::string& file_name);
  void CloseArchive();
  // Starts a new archive; nothing is written yet. The name's file must not exist, unless
  // `replace_existing` is set: then an existing file stays untouched until the first change
  // writes the complete new archive over it.
  void CreateArchive(const std::string& file_name, bool replace_existing = false);

  std::int32_t FileCount() const;
  TZLBEntry GetEntry(int index) const;
  // First entry whose lookup name (Path + Name) equals the name's, ignoring A-Z case; -1 if none.
  int FindFile(const std::string& name) const;

  void ExtractAll(const std::string& folder);
  void ExtractFile(const std::string& folder, int index);
  // Appends the entry's uncompressed bytes to `stream`.
  void ExtractToStream(std::vector<std::uint8_t>& stream, int index);

  void AddFile(const std::string& source_path);
  // Adds every listed file in list order; compression runs on several threads, the archive's
  // bytes are those of a sequential build. Leaves the list empty.
  void AddFiles(std::vector<std::string>& list);
  void UpdateFile(const std::string& source_path, int index);
  void UpdateFromStream(const std::string& name, const std::vector<std::uint8_t>& stream);
  // Removes the first entry each item names; the items that matched are taken out of the list.
  void DeleteFiles(std::vector<std::string>& names);

  const std::string& FileName() const { return file_name_; }
  bool IsOpen() const { return !file_name_.empty(); }
  const TZLBTrailer& Trailer() const { return trailer_; }

 protected:
  // Appends the files directly in a folder; subfolders are recursed into with RecursePaths and
  // listed themselves with SavePaths.
  virtual void ListFolderFiles(const std::string& folder, std::vector<std::string>& list);
  // The largest data region a rebuild may write; the format's 32-bit offsets set it.
  std::uint64_t data_region_limit_ = 0xFFFFFFFFu;
  // A verification is reused only for a file last changed at least this long before it; a file
  // changed within the file system's timestamp granularity could otherwise look unchanged.
  std::int64_t settle_ns_ = 2'000'000'000;
  // How long a rebuild waits for another rebuild of the same file to finish.
  int lock_wait_ms_ = 60'000;

 private:
  struct VerifiedFile {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = -1;
    std::int64_t mtime_ns = 0;
    std::int64_t ctime_ns = 0;
    TZLBTrailer trailer;
    std::vector<TZLBEntry> entries;
  };

  void RequireOpen() const;
  void ReportProgress(const std::string& message, std::uint64_t done, std::uint64_t total);
  void ReportPercent(const std::string& message, int percent);
  void ReportIdle();
  std::string LookupNameOfSource(const std::string& path) const;
  int FindLookupName(const std::string& lookup, const std::vector<TZLBEntry>& entries) const;
  TZLBEntry RecordFor(const std::string& source_path) const;

  void LoadDirectory(const zlb::ReadOnlyFile& file);
  // Throws ArchiveChangedError unless `identity` is that of the file the directory was read from.
  void RequireHeldFile(const zlb::FileIdentity& identity) const;
  // Opens and locks the archive for a rebuild and checks it is still the file that was read;
  // null for a new archive that has no file yet.
  std::unique_ptr<zlb::ReadOnlyFile> LockForRebuild();
  // The new archive's file; `create_new` when no file of the name may be replaced.
  std::unique_ptr<zlb::ArchiveTempFile> NewTempFile(bool create_new) const;
  bool ReuseVerified(const std::string& file_name);
  void RememberVerified(const std::string& file_name, const struct stat& before);
  void Reopen();

  // Produces entry `index`'s bytes into `sink`, from `ready` when it was inflated ahead; returns
  // their CRC-32.
  std::uint32_t DecodeEntry(const zlb::ReadOnlyFile& file, int index,
                            const std::function<void(const std::uint8_t*, std::size_t)>& sink,
                            const zlb::InflatedEntry* ready = nullptr);
  void ExtractEntryToFolder(const zlb::ReadOnlyFile& file, const std::string& folder, int index, bool create_folder,
                            bool crc_failure_is_corrupt, const zlb::InflatedEntry* ready = nullptr);

  void AppendPrepared(zlb::ArchiveTempFile& temp, zlb::PreparedSource& prepared, TZLBEntry& record, const std::string& source);
  void WriteDirectory(zlb::ArchiveTempFile& temp, const std::vector<TZLBEntry>& entries, const std::string& what);
  void Replace(zlb::ArchiveTempFile& temp, const zlb::ReadOnlyFile* locked);
  void ReplaceAndReopen(zlb::ArchiveTempFile& temp, const zlb::ReadOnlyFile* locked);
  void UpdateEntry(int index, zlb::PreparedSource& prepared, const std::string& source);

  std::string file_name_;
  bool is_new_ = false;
  bool replace_existing_ = false;  // a new archive that is to take an existing file's place
  zlb::FileIdentity held_;         // the file the directory was read from
  TZLBTrailer trailer_;
  std::vector<TZLBEntry> entries_;
  VerifiedFile verified_;
  bool destroying_ = false;
};

}  // namespace vistrel
