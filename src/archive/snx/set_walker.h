// Vistrel - picture viewer and organiser.
// Walks the records of a set: the header, then member after member with its data, following
// "NEXT:DISK" continuations into the volume files beside the set. Every length is checked
// against the block limit and the data present before it is used.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/snx/block_codec.h"
#include "archive/snx/set_input.h"

namespace vistrel::snx {

// What is wrong with the set where the walk stopped.
enum class Damage {
  BadMarker,      // member data without the "EC2" marker
  BadBlock,       // a block length beyond the limit, data that ends early, or a block that inflates too far
  ZlibError,      // a compressed block that zlib rejects
  BadRecord,      // a damaged name record, or the set ends without its end record
  MissingVolume,  // the continuation volume is not there
  Cancelled,      // the user declined to provide the next volume
};
struct SetDamage {
  Damage kind;
};

struct SetHeader {
  std::string title;
  std::int32_t total_bytes = 0;
  std::int32_t file_count = 0;
};

class SetWalker {
 public:
  // Asked while a continuation volume is missing, with its three-digit number; false stops.
  using NeedDisk = std::function<bool(const std::string& volume)>;
  using Sink = std::function<void(const std::uint8_t* data, std::size_t size)>;

  // `set_path` is empty when the input is a stream (which has no volumes).
  SetWalker(SetInput& input, std::string set_path, NeedDisk need_disk);

  // Throws Error(Corrupt, "Cannot read archive") when the header cannot be read.
  SetHeader ReadHeader();
  // The next member's name and time; false at the end record. Throws SetDamage.
  bool NextMember(std::string& name, std::int32_t& file_time);
  // The member's data: with `decode` each block's bytes go to `sink` in order; without it the
  // blocks are passed over unread. Throws SetDamage; exceptions of the sink pass through.
  void ReadData(const Sink& sink, bool decode);

  // The files of the set opened so far (identity), so a restore can refuse to write over them.
  const std::vector<std::pair<dev_t, ino_t>>& Volumes() const { return volumes_; }

 private:
  struct Record {
    std::optional<std::string> name;  // empty: the end record
    std::optional<Damage> damage;
  };
  Record ReadRecordName();
  void OpenVolume(int number);
  void NoteVolume();

  SetInput& input_;
  std::string set_path_;
  NeedDisk need_disk_;
  int volume_ = 1;
  std::optional<Record> pending_;
  std::vector<std::pair<dev_t, ino_t>> volumes_;
  std::optional<BlockInflater> inflater_;
  std::vector<std::uint8_t> in_;
  std::vector<std::uint8_t> out_;
};

}  // namespace vistrel::snx
