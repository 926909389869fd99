// Vistrel - picture viewer and organiser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace vistrel {

// Little-endian reads from a byte span. Every read is checked: a read past the end returns 0
// and marks the cursor as failed, so record decoders read all fields and test ok() once.
class ByteCursor {
 public:
  explicit ByteCursor(std::span<const std::uint8_t> data, std::size_t offset = 0)
      : data_(data), pos_(offset), ok_(offset <= data.size()) {}

  bool ok() const { return ok_; }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return ok_ && pos_ <= data_.size() ? data_.size() - pos_ : 0; }
  bool has(std::size_t n) const { return remaining() >= n; }

  void skip(std::size_t n) {
    if (!has(n)) { ok_ = false; return; }
    pos_ += n;
  }
  std::uint8_t u8() { return static_cast<std::uint8_t>(readLe(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(readLe(2)); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(readLe(4)); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  float f32() {
    const std::uint32_t bits = u32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // The next n bytes, or an empty span (and failure) when fewer remain.
  std::span<const std::uint8_t> bytes(std::size_t n) {
    if (!has(n)) { ok_ = false; return {}; }
    auto out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
  }

 private:
  std::uint64_t readLe(int n) {
    if (!has(static_cast<std::size_t>(n))) { ok_ = false; return 0; }
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= std::uint64_t{data_[pos_ + static_cast<std::size_t>(i)]} << (8 * i);
    pos_ += static_cast<std::size_t>(n);
    return v;
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_;
  bool ok_;
};

}  // namespace vistrel
