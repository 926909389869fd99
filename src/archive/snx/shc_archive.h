// Vistrel - picture viewer and organiser.
// TSHCArchive: exportable sets (".snx"), the companion program's package of picture files.
//
// A set is a header (title, total bytes, file count) followed by members: name, MS-DOS file
// time, then the file's data in blocks of 16,384 bytes, each one zlib stream or stored as it is.
// Backup writes the whole set to a temporary file beside the target and renames it into place
// only when complete; Restore writes each member to a temporary file beside its target and
// renames it when its data has decoded without fault. Failures are reported by code through
// OnError (texts in snx_messages.h); an unreadable header and a bad marker of a skipped member
// are thrown as vistrel::Error.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace vistrel {

enum class TBackupMode { bmAll, bmIncremental };
enum class TCompressionLevel { clFastest, clNone, clDefault, clMax };
enum class TRestoreMode { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };

// One member of a set as List reports it.
struct TSHCMember {
  std::string name;
  std::int32_t file_time = 0;  // MS-DOS packed local time
  std::uint64_t size = 0;      // bytes of data after decoding
  int blocks = 0;
};

class TSHCArchive {
 public:
  // Settings; the defaults are those the main window uses.
  std::string BackupTitle;
  TCompressionLevel CompressionLevel = TCompressionLevel::clMax;
  TRestoreMode RestoreMode = TRestoreMode::rmAll;
  std::int64_t MaxSize = 0;   // volume size limit in bytes; 0 = one file
  bool SetArchiveFlag = false;
  bool RestoreFullPath = false;
  bool SaveFileID = true;
  // Threads that compress blocks; 0 = one per processor, 1 = all on the calling thread. The set's
  // bytes are the same whatever the number.
  int CompressionThreads = 0;
  // The stream used for the archive name ":STREAM".
  std::iostream* Stream = nullptr;
  // The clock that dates the file-list member.
  std::function<std::time_t()> Now = [] { return std::time(nullptr); };

  TBackupMode BackupMode() const { return backup_mode_; }
  // bmIncremental also turns SetArchiveFlag on.
  void SetBackupMode(TBackupMode mode);
  static const char* Version() { return "5.00"; }

  // Events.
  std::function<void(const std::string& file, int percent, bool& Continue)> OnProgress;
  std::function<void(const std::string& volume, bool& Continue)> OnNeedDisk;
  std::function<void(std::string& target, std::int32_t file_time, bool& do_restore)> OnRestoreFile;
  std::function<void(const std::string& target)> OnFileRestored;
  std::function<void(int code, const std::string& text)> OnError;

  // Writes a new set of every file the list names. True when it was completed; otherwise
  // nothing is left under the archive's name but what was there before.
  bool Backup(const std::vector<std::string>& list, const std::string& archive);
  // Writes the set's members into `folder`. False when the archive does not exist (nothing is
  // reported) or an error stopped the work; members restored before the error stay.
  bool Restore(const std::string& archive, const std::string& folder);
  // Every member with its decoded size, checking the whole set; throws vistrel::Error.
  std::vector<TSHCMember> List(const std::string& archive);

  // The last error reported (0 = none), and the file it concerned.
  int ErrorCode() const { return error_code_; }
  const std::string& ErrorFile() const { return error_file_; }

 private:
  void ClearError();
  void ReportError(int code, const std::string& file);
  bool Progress(const std::string& file, std::uint64_t done, std::uint64_t total);

  TBackupMode backup_mode_ = TBackupMode::bmAll;
  int error_code_ = 0;
  std::string error_file_;
};

}  // namespace vistrel
