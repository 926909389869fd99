// Vistrel - picture viewer and organiser.
#include "archive/snx/shc_archive.h"

#include <cstdio>
#include <filesystem>

#include "archive/snx/set_walker.h"
#include "archive/snx/snx_format.h"
#include "archive/snx/snx_messages.h"
#include "util/error.h"

namespace vistrel {

namespace snx {

// Pads to three digits: 2 gives "002". From 1000 on the text would have four, which ParseNextDisk
// refuses.
std::string VolumeNumberText(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", number);
  return text;
}

// Replaces the last extension, so "trip/set.snx" with number 2 gives "trip/set.002" in the same
// folder.
std::string VolumeFileName(const std::string& set_path, int number) {
  std::filesystem::path path(set_path);
  path.replace_extension("." + VolumeNumberText(number));
  return path.string();
}

// Accepts the prefix followed by exactly three digits and returns -1 for anything else; "002"
// after the prefix gives 2.
int ParseNextDisk(const std::string& name) {
  const std::string prefix = kNextDisk;
  if (name.size() != prefix.size() + 3 || name.compare(0, prefix.size(), prefix) != 0) return -1;
  int number = 0;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

}  // namespace snx

// Going back to bmAll leaves SetArchiveFlag as it is.
void TSHCArchive::SetBackupMode(TBackupMode mode) {
  backup_mode_ = mode;
  if (mode == TBackupMode::bmIncremental) SetArchiveFlag = true;
}

void TSHCArchive::ClearError() {
  error_code_ = 0;
  error_file_.clear();
}

// The code and file are stored before the event, so a handler can already ask for ErrorCode and
// ErrorFile.
void TSHCArchive::ReportError(int code, const std::string& file) {
  error_code_ = code;
  error_file_ = file;
  if (OnError) OnError(code, snx_msg::ErrorText(code));
}

bool TSHCArchive::Progress(const std::string& file, std::uint64_t done, std::uint64_t total) {
  bool go_on = true;
  if (!OnProgress) return go_on;
  // A total of 0 (an empty set, or a damaged header) cannot be divided by.
  int percent = 0;
  // `done` can pass `total` when a file grew after its size was taken, hence the cap. 50 of 200
  // bytes gives 25.
  if (total > 0) percent = done >= total ? 100 : static_cast<int>(done * 100 / total);
  OnProgress(file, percent, go_on);
  return go_on;
}

std::vector<TSHCMember> TSHCArchive::List(const std::string& archive) {
  snx::SetInput input;
  const bool stream = archive == snx::kStreamName;
  if (stream ? Stream == nullptr : !input.OpenFile(archive))
    throw Error(ErrorCode::Io, snx_msg::ErrorText(snx_msg::kCannotReadArchive));
  if (stream) input.AttachStream(Stream);
  // No callback is given, so a missing volume ends the listing with an error instead of a
  // question.
  snx::SetWalker walker(input, stream ? std::string() : archive, nullptr);
  // Outside the try block because a bad header already arrives as an Error.
  walker.ReadHeader();
  std::vector<TSHCMember> members;
  try {
    TSHCMember member;
    while (walker.NextMember(member.name, member.file_time)) {
      member.size = 0;
      member.blocks = 0;
      // Decoding is asked for although the bytes are dropped: it yields the true size and finds
      // blocks that do not inflate.
      walker.ReadData([&member](const std::uint8_t*, std::size_t n) {
        member.size += n;
        ++member.blocks;
      }, true);
      members.push_back(member);
    }
  } catch (const snx::SetDamage& damage) {
    const int code = damage.kind == snx::Damage::BadMarker   ? snx_msg::kInvalidArchiveType
                     : damage.kind == snx::Damage::ZlibError ? snx_msg::kCompressionError
                                                             : snx_msg::kCannotReadArchive;
    throw Error(ErrorCode::Corrupt, snx_msg::ErrorText(code));
  }
  return members;
}

}  // namespace vistrel
