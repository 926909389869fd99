// Vistrel - picture viewer and organiser.
#include "archive/snx/set_walker.h"

#include <sys/stat.h>

#include <cstring>

#include "archive/snx/snx_format.h"
#include "archive/snx/snx_messages.h"
#include "util/error.h"

namespace vistrel::snx {

namespace {

// A stream has no known length; its title is held to this.
constexpr std::int64_t kMaxStreamTitle = 1 << 20;

// A negative length would turn into a huge unsigned number, so callers sort out the sign first.
// For a stream the answer is always yes, and a separate limit or the read itself must catch a
// wrong length.
bool LengthFits(std::int64_t length, const SetInput& input) {
  const std::optional<std::uint64_t> left = input.Remaining();
  return !left || static_cast<std::uint64_t>(length) <= *left;
}

}  // namespace

SetWalker::SetWalker(SetInput& input, std::string set_path, NeedDisk need_disk)
    : input_(input), set_path_(std::move(set_path)), need_disk_(std::move(need_disk)), in_(kBlockSize), out_(kBlockSize) {
  NoteVolume();
}

// Runs once for the input given to the constructor and once for each volume opened later; a stream
// has no identity to note.
void SetWalker::NoteVolume() {
  if (input_.IsFile()) volumes_.emplace_back(input_.Device(), input_.Inode());
}

SetHeader SetWalker::ReadHeader() {
  const auto unreadable = [] { return Error(ErrorCode::Corrupt, snx_msg::ErrorText(snx_msg::kCannotReadArchive)); };
  SetHeader header;
  std::int32_t title_length = 0;
  if (!input_.ReadInt32(title_length) || title_length < 0) throw unreadable();
  // The length is checked before the title is resized, so a damaged header cannot ask for
  // gigabytes of memory.
  if (!LengthFits(title_length, input_) || (!input_.IsFile() && title_length > kMaxStreamTitle)) throw unreadable();
  header.title.resize(static_cast<std::size_t>(title_length));
  if (!input_.Read(header.title.data(), header.title.size())) throw unreadable();
  if (!input_.ReadInt32(header.total_bytes) || !input_.ReadInt32(header.file_count)) throw unreadable();
  return header;
}

// Returns damage as a value instead of throwing, because ReadData reads one record ahead: the
// member just finished is still good, and the fault comes up at the next NextMember. A length of 0
// is the end record, returned with neither name nor damage.
SetWalker::Record SetWalker::ReadRecordName() {
  std::int32_t length = 0;
  if (!input_.ReadInt32(length)) return {std::nullopt, Damage::BadRecord};
  if (length == 0) return {};
  if (length < 0 || length > kMaxNameLength || !LengthFits(length, input_)) return {std::nullopt, Damage::BadRecord};
  std::string name(static_cast<std::size_t>(length), '\0');
  if (!input_.Read(name.data(), name.size())) return {std::nullopt, Damage::BadRecord};
  return {std::move(name), std::nullopt};
}

bool SetWalker::NextMember(std::string& name, std::int32_t& file_time) {
  // After ReadData the next record has already been taken from the input and waits in `pending_`;
  // only the first member's name is read here directly. Each member's data must therefore be read
  // or passed over before the next call.
  Record record = pending_ ? std::move(*pending_) : ReadRecordName();
  pending_.reset();
  if (record.damage) throw SetDamage{*record.damage};
  if (!record.name) return false;
  // A continuation belongs after the data of a member; here no member is in progress.
  if (record.name->rfind(kNextDisk, 0) == 0) throw SetDamage{Damage::BadRecord};
  if (!input_.ReadInt32(file_time)) throw SetDamage{Damage::BadRecord};
  name = std::move(*record.name);
  return true;
}

void SetWalker::OpenVolume(int number) {
  if (set_path_.empty()) throw SetDamage{Damage::BadRecord};
  const std::string path = VolumeFileName(set_path_, number);
  // Asks again until the file turns up or the user declines. Without a callback a missing volume
  // ends the walk at once.
  for (;;) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) break;
    if (!need_disk_) throw SetDamage{Damage::MissingVolume};
    if (!need_disk_(VolumeNumberText(number))) throw SetDamage{Damage::Cancelled};
  }
  if (!input_.OpenFile(path)) throw SetDamage{Damage::MissingVolume};
  volume_ = number;
  NoteVolume();
}

// Each turn of the outer loop handles the part of a member held in one volume: marker, blocks, a
// zero, then one more record. The sink gets pointers into buffers used again for the next block,
// so it must copy what it wants to keep.
void SetWalker::ReadData(const Sink& sink, bool decode) {
  for (;;) {
    std::uint8_t marker[4];
    if (!input_.Read(marker, sizeof marker)) throw SetDamage{Damage::BadBlock};
    if (std::memcmp(marker, kMarker, sizeof marker) != 0) throw SetDamage{Damage::BadMarker};
    for (;;) {
      std::int32_t field = 0;
      if (!input_.ReadInt32(field)) throw SetDamage{Damage::BadBlock};
      if (field == 0) break;
      const std::int64_t length = field;
      // The sign tells how a block is stored: -5 means five bytes as they are, 5 means five
      // compressed bytes. Widening to 64 bits first lets even the lowest 32-bit value be negated.
      const std::int64_t size = length < 0 ? -length : length;
      // `in_` holds exactly one block of kBlockSize, so this limit also keeps the read below
      // within it.
      if (size > static_cast<std::int64_t>(kBlockSize) || !LengthFits(size, input_)) throw SetDamage{Damage::BadBlock};
      const auto n = static_cast<std::size_t>(size);
      if (!decode) {
        if (!input_.Skip(n)) throw SetDamage{Damage::BadBlock};
        continue;
      }
      if (!input_.Read(in_.data(), n)) throw SetDamage{Damage::BadBlock};
      if (length < 0) {
        sink(in_.data(), n);
        continue;
      }
      // Made at the first compressed block and kept for later ones; a walk that decodes nothing
      // never sets up zlib.
      if (!inflater_) {
        try {
          inflater_.emplace();
        } catch (const ZlibFailure&) {
          throw SetDamage{Damage::ZlibError};
        }
      }
      std::size_t produced = 0;
      switch (inflater_->Inflate(in_.data(), n, out_.data(), produced)) {
        case BlockInflater::Result::Ok: break;
        case BlockInflater::Result::TooLong: throw SetDamage{Damage::BadBlock};
        case BlockInflater::Result::ZlibError: throw SetDamage{Damage::ZlibError};
      }
      sink(out_.data(), produced);
    }
    // The member may go on in the next volume; otherwise the record read belongs to the walk.
    Record next = ReadRecordName();
    if (next.name && next.name->rfind(kNextDisk, 0) == 0) {
      // A malformed number comes back as -1, which can never equal `volume_ + 1`. The first volume
      // counts as 1, so the first continuation must be 2.
      const int number = ParseNextDisk(*next.name);
      // Volumes follow one another; anything else would let a set loop or leave its folder.
      if (number != volume_ + 1) throw SetDamage{Damage::BadRecord};
      OpenVolume(number);
      continue;
    }
    pending_ = std::move(next);
    return;
  }
}

}  // namespace vistrel::snx
