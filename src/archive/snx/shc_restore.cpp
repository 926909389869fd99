// Vistrel - picture viewer and organiser.
// TSHCArchive::Restore: members into a folder, each only under a name inside it.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "archive/snx/dos_time.h"
#include "archive/snx/restore_target.h"
#include "archive/snx/set_walker.h"
#include "archive/snx/shc_archive.h"
#include "archive/snx/snx_format.h"
#include "archive/snx/snx_messages.h"
#include "util/error.h"

namespace vistrel {

namespace {

// The user stopped the restore (OnProgress answered Continue = False).
struct RestoreStopped {};
// A failure that ends the restore with an error code; an empty file means the set itself.
struct RestoreFailure {
  int code;
  std::string file;
};

// Where a stored name is restored: folders below the destination and the file name.
struct TargetPlan {
  std::vector<std::string> folders;
  std::string file;
  bool usable = false;
};

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  parts.push_back(part);
  return parts;
}

bool IsUsableName(const std::string& part) {
  return !part.empty() && part != "." && part != ".." && part.find('\0') == std::string::npos;
}

// Only the file name part of a stored name is used, unless full paths are restored: then the
// stored folders (less a drive, or the leading separators of an absolute path) are kept below
// the destination, except when one of them is a parent-folder step.
TargetPlan PlanTarget(const std::string& name, bool full_path) {
  TargetPlan plan;
  const std::vector<std::string> parts = SplitPath(name);
  plan.file = parts.back();
  plan.usable = IsUsableName(plan.file);
  if (!plan.usable || !full_path) return plan;
  std::string rest = name;
  const bool drive = rest.size() >= 3 && ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z')) &&
                     rest[1] == ':' && (rest[2] == '\\' || rest[2] == '/');
  if (drive) rest = rest.substr(3);
  std::vector<std::string> folders;
  const std::vector<std::string> rest_parts = SplitPath(rest);
  for (std::size_t i = 0; i + 1 < rest_parts.size(); ++i) {
    const std::string& part = rest_parts[i];
    if (part.empty() || part == ".") continue;
    if (part == ".." || part.find('\0') != std::string::npos || part.find(':') != std::string::npos) return plan;
    folders.push_back(part);
  }
  plan.folders = std::move(folders);
  return plan;
}

std::string Describe(const std::string& folder, const TargetPlan& plan) {
  std::string text = folder;
  for (const std::string& f : plan.folders) text += f + "/";
  return text + plan.file;
}

}  // namespace

bool TSHCArchive::Restore(const std::string& archive, const std::string& folder_argument) {
  ClearError();
  // Stored names are full paths; without a folder they would be written wherever they point.
  if (folder_argument.empty()) throw Error(ErrorCode::InvalidArgument, snx_msg::kNoDestination);
  const std::string folder = folder_argument.back() == '/' ? folder_argument : folder_argument + "/";
  const bool from_stream = archive == snx::kStreamName;

  snx::SetInput input;
  if (from_stream) {
    if (!Stream) return false;
    input.AttachStream(Stream);
  } else {
    struct stat st {};
    if (::stat(archive.c_str(), &st) != 0) return false;
    if (!input.OpenFile(archive)) throw Error(ErrorCode::Io, snx_msg::ErrorText(snx_msg::kCannotReadArchive));
  }
  snx::SetWalker::NeedDisk need_disk;
  if (OnNeedDisk) need_disk = [this](const std::string& volume) {
    bool go_on = true;
    OnNeedDisk(volume, go_on);
    return go_on;
  };
  snx::SetWalker walker(input, from_stream ? std::string() : archive, need_disk);
  const snx::SetHeader header = walker.ReadHeader();
  const std::uint64_t total = header.total_bytes > 0 ? static_cast<std::uint64_t>(header.total_bytes) : 0;

  std::uint64_t written = 0;
  bool go_on = true;
  snx::FolderHandle root = snx::OpenFolder(folder, false);

  const auto damage_code = [](snx::Damage kind, bool writing) {
    switch (kind) {
      case snx::Damage::BadMarker:
      case snx::Damage::BadBlock: return writing ? snx_msg::kCannotReadFile : snx_msg::kCannotReadArchive;
      case snx::Damage::ZlibError: return snx_msg::kCompressionError;
      case snx::Damage::BadRecord:
      case snx::Damage::MissingVolume: return snx_msg::kCannotReadArchive;
      case snx::Damage::Cancelled: return 0;
    }
    return snx_msg::kCannotReadArchive;
  };

  // Passes over a member's data; a skipped member without its marker is no set of this kind.
  const auto skip = [&walker] {
    try {
      walker.ReadData(nullptr, false);
    } catch (const snx::SetDamage& damage) {
      if (damage.kind == snx::Damage::BadMarker)
        throw Error(ErrorCode::Corrupt, snx_msg::ErrorText(snx_msg::kInvalidArchiveType));
      throw;
    }
  };

  try {
    std::string name;
    std::int32_t file_time = 0;
    while (go_on && walker.NextMember(name, file_time)) {
      const TargetPlan plan = PlanTarget(name, RestoreFullPath);
      if (!plan.usable) throw RestoreFailure{snx_msg::kCannotReadArchive, {}};
      std::string target = Describe(folder, plan);

      const snx::NameStatus existing = snx::StatName(snx::OpenSubfolders(root, plan.folders, false), plan.file);
      const bool newer = !existing.exists || snx::DosTimeEarlier(snx::DosTimeFromUnix(existing.mtime), file_time);
      bool restore = false;
      switch (RestoreMode) {
        case TRestoreMode::rmAll: restore = true; break;
        case TRestoreMode::rmNoOverwrite: restore = !existing.exists; break;
        case TRestoreMode::rmNewer: restore = newer; break;
        case TRestoreMode::rmExisting: restore = existing.exists; break;
        case TRestoreMode::rmExistingNewer: restore = existing.exists && newer; break;
      }
      const bool file_list = name == snx::kFileListName;
      std::string chosen = target;
      if (file_list) restore = false;
      else if (OnRestoreFile) OnRestoreFile(chosen, file_time, restore);
      if (!restore) {
        skip();
        continue;
      }

      // The handler may send the member elsewhere; that name is the caller's own choice.
      snx::FolderHandle destination;
      std::string file = plan.file;
      if (chosen != target) {
        const std::filesystem::path path(chosen);
        file = path.filename().string();
        destination = snx::OpenFolder(path.has_parent_path() ? path.parent_path().string() : ".", true);
        target = chosen;
      } else {
        if (!root.valid()) root = snx::OpenFolder(folder, true);
        destination = snx::OpenSubfolders(root, plan.folders, true);
      }
      if (!destination.valid() || !IsUsableName(file)) {
        skip();  // the folder could not be made (or would have to go through a link)
        continue;
      }
      const snx::NameStatus there = snx::StatName(destination, file);
      const auto& volumes = walker.Volumes();
      if (there.exists && std::find(volumes.begin(), volumes.end(), std::make_pair(there.device, there.inode)) != volumes.end())
        throw RestoreFailure{snx_msg::kOverwritingFailed, target};

      std::optional<snx::RestoreFile> out;
      try {
        out.emplace(destination, file);
      } catch (const snx::RestoreWriteError&) {
        throw RestoreFailure{snx_msg::kCannotReadFile, target};
      }
      try {
        walker.ReadData([&](const std::uint8_t* data, std::size_t size) {
          out->Write(data, size);
          written += size;
          if (!Progress(target, written, total)) throw RestoreStopped{};
        }, true);
        out->Commit(snx::UnixFromDosTime(file_time));
      } catch (const snx::RestoreWriteError&) {
        throw RestoreFailure{snx_msg::kCannotReadFile, target};
      } catch (const snx::SetDamage& damage) {
        if (damage.kind == snx::Damage::Cancelled) throw RestoreStopped{};
        const int code = damage_code(damage.kind, true);
        // Damage of the member's data concerns its file; damage around it, the set.
        throw RestoreFailure{code, code == snx_msg::kCannotReadArchive ? std::string() : target};
      }
      if (OnFileRestored) OnFileRestored(target);
    }
  } catch (const RestoreFailure& failure) {
    error_code_ = failure.code;
    error_file_ = failure.file.empty() ? archive : failure.file;
  } catch (const snx::SetDamage& damage) {
    error_code_ = damage_code(damage.kind, false);
    error_file_ = archive;
    if (error_code_ == 0) go_on = false;
  } catch (const RestoreStopped&) {
    go_on = false;
  }

  bool ignored = true;
  if (OnProgress) OnProgress(std::string(), 100, ignored);
  if (error_code_ != 0) ReportError(error_code_, error_file_);
  return error_code_ == 0 && go_on;
}

}  // namespace vistrel
