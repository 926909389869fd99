// Vistrel - picture viewer and organiser.
#include "archive/matrix/image_crypt.h"

namespace vistrel {

// Scrambles and restores bitmap rows with an XOR stream: SeedForKey reduces a key to a seed,
// ParseSeedSetting reads a stored replacement for the empty key's seed, and XorWithKeyStream takes
// both as arguments.
std::int32_t SeedForKey(std::string_view key) {
  std::uint32_t sum = 0;
  for (char c : key) sum += static_cast<unsigned char>(c);
  return static_cast<std::int32_t>(sum - 1u);
}

Bitmap XorWithKeyStream(const Bitmap& source, std::int32_t seed, std::uint32_t empty_key_seed) {
  Bitmap result = source;  // same size, format and palette
  // The state runs on from row to row without a restart, so each byte's key depends on the stride
  // and on the top-down row order.
  std::uint32_t state = seed == -1 ? empty_key_seed : static_cast<std::uint32_t>(seed);
  const std::size_t stride = result.stride();
  for (int y = 0; y < result.height(); ++y) {
    std::uint8_t* row = result.row(y);
    for (std::size_t i = 0; i < stride; ++i) {
      state = state * kKeyStreamMultiplier + 1u;
      row[i] ^= static_cast<std::uint8_t>(state >> 24);
    }
  }
  return result;
}

std::optional<std::uint32_t> ParseSeedSetting(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > 0xFFFFFFFFLL) return std::nullopt;
  }
  if (negative) {
    // A minus sign allows one magnitude more: -2147483648 passes and becomes 0x80000000,
    // -2147483649 is refused.
    if (value > 0x80000000LL) return std::nullopt;
    value = -value;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace vistrel
