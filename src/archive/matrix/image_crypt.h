// Vistrel - picture viewer and organiser.
// Picture encryption: every byte of a bitmap's rows, padding included, XORed with a byte stream
// from a linear congruential generator seeded by the key. Applying it twice with the same seed
// gives the bytes back.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "formats/bitmap.h"

namespace vistrel {

// The generator: S = S * M + 1 (mod 2^32), key byte = the top 8 bits of S.
inline constexpr std::uint32_t kKeyStreamMultiplier = 0x08088405u;
// The seed an empty key stands for unless the setting below says otherwise.
inline constexpr std::uint32_t kDefaultEmptyKeySeed = 0x5EED5EEDu;
// Settings section "Main", value name of that seed (a decimal number).
inline constexpr const char* kEmptyKeySeedSetting = "EmptyKeySeed";

// (Sum of the key's 8-bit character codes) - 1 as a signed 32-bit number; -1 for an empty key.
std::int32_t SeedForKey(std::string_view key);

// A new bitmap of the same size, format and palette, each row byte XORed with the stream. The
// seed -1 (the empty key) starts the generator at `empty_key_seed`.
Bitmap XorWithKeyStream(const Bitmap& source, std::int32_t seed, std::uint32_t empty_key_seed = kDefaultEmptyKeySeed);

// The stored seed setting: a decimal number in the signed or unsigned 32-bit range.
std::optional<std::uint32_t> ParseSeedSetting(std::string_view text);

}  // namespace vistrel
