// Vistrel - picture viewer and organiser.
#include "tools/resize/size_presets.h"

#include <algorithm>
#include <charconv>

#include "tools/resize/ini_document.h"

namespace vistrel::resize {

namespace {

// Keeps named size presets in an INI file, one section per preset plus a section listing the names
// in order. No state but the path is held: each read loads the file afresh, and each write loads
// it, edits a copy and saves only if the copy differs. Presets and the list are written
// separately, so a caller that adds or erases a preset must also call writeNames to keep the two
// in step.
void SaveIfChanged(const IniDocument& before, const IniDocument& after, const std::string& path) {
  if (!(before == after)) after.save(path);
}

// Whether a key is a list position 1..n.
bool IsPositionUpTo(const std::string& key, int n) {
  int value = 0;
  const char* end = key.data() + key.size();
  // from_chars stops at the first non-digit and accepts leading zeros, so the end pointer and the
  // round trip through to_string are both checked. With n = 12, "12" passes while "012", "13" and
  // "3x" do not.
  const auto [ptr, ec] = std::from_chars(key.data(), end, value);
  return ec == std::errc() && ptr == end && !key.empty() && key[0] != '-' && value >= 1 && value <= n &&
         std::to_string(value) == key;
}

}  // namespace

// An empty folder gives the bare file name, which is relative to the working directory.
std::string SizePresetsFile::PathInFolder(const std::string& folder) {
  if (folder.empty()) return kPresetsFileName;
  return folder.back() == '/' ? folder + kPresetsFileName : folder + "/" + kPresetsFileName;
}

std::vector<std::string> SizePresetsFile::readNames() const {
  const IniDocument doc = IniDocument::Load(path_);
  // The clamp turns a negative count into an empty list and bounds the reserve and the loop below.
  const int count = std::clamp(doc.readInteger(kPresetListSection, "Count", 0), 0, kMaxPresetCount);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  // A position missing from the file still yields an entry, an empty name.
  for (int i = 1; i <= count; ++i) names.push_back(doc.readString(kPresetListSection, std::to_string(i), ""));
  return names;
}

SizePreset SizePresetsFile::readPreset(const std::string& name) const {
  const IniDocument doc = IniDocument::Load(path_);
  // A default-built preset supplies the fallback for each key, so the defaults live only in the
  // struct.
  const SizePreset d;
  SizePreset p;
  p.pixel_group_enabled = doc.readBool(name, "GBPix", d.pixel_group_enabled);
  p.percent_group_enabled = doc.readBool(name, "GBPer", d.percent_group_enabled);
  p.width = doc.readInteger(name, "ActWidEdit", d.width);
  p.height = doc.readInteger(name, "ActHeiEdit", d.height);
  p.filter = doc.readInteger(name, "TypeCombo", d.filter);
  p.keep_ratio = doc.readBool(name, "RatioCheckBox", d.keep_ratio);
  p.type = doc.readInteger(name, "RdoType", d.type);
  return p;
}

void SizePresetsFile::writePreset(const std::string& name, const SizePreset& preset) {
  const IniDocument before = IniDocument::Load(path_);
  IniDocument doc = before;
  doc.writeBool(name, "GBPix", preset.pixel_group_enabled);
  doc.writeBool(name, "GBPer", preset.percent_group_enabled);
  doc.writeInteger(name, "ActWidEdit", preset.width);
  doc.writeInteger(name, "ActHeiEdit", preset.height);
  doc.writeInteger(name, "TypeCombo", preset.filter);
  doc.writeBool(name, "RatioCheckBox", preset.keep_ratio);
  doc.writeInteger(name, "RdoType", preset.type);
  SaveIfChanged(before, doc, path_);
}

void SizePresetsFile::erasePreset(const std::string& name) {
  const IniDocument before = IniDocument::Load(path_);
  IniDocument doc = before;
  doc.eraseSection(name);
  SaveIfChanged(before, doc, path_);
}

void SizePresetsFile::writeNames(const std::vector<std::string>& names) {
  const IniDocument before = IniDocument::Load(path_);
  IniDocument doc = before;
  // The old count must be read before the next line overwrites it. Going from five names to three,
  // it is what lets keys "4" and "5" be recognised and removed.
  const int old_count = std::max(0, doc.readInteger(kPresetListSection, "Count", 0));
  doc.writeInteger(kPresetListSection, "Count", static_cast<int>(names.size()));
  for (const std::string& key : doc.keys(kPresetListSection))
    if (IsPositionUpTo(key, old_count)) doc.deleteKey(kPresetListSection, key);
  for (std::size_t i = 0; i < names.size(); ++i) doc.writeString(kPresetListSection, std::to_string(i + 1), names[i]);
  SaveIfChanged(before, doc, path_);
}

}  // namespace vistrel::resize
