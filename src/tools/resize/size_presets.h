// Vistrel - picture viewer and organiser.
#pragma once

#include <string>
#include <vector>

namespace vistrel::resize {

// One named preset of the resize dialog; the defaults are what a missing key reads as.
struct SizePreset {
  bool pixel_group_enabled = true;     // "GBPix"
  bool percent_group_enabled = false;  // "GBPer"
  int width = 0;                       // "ActWidEdit"
  int height = 0;                      // "ActHeiEdit"
  int filter = 6;                      // "TypeCombo"
  bool keep_ratio = true;              // "RatioCheckBox"
  int type = 0;                        // "RdoType": 0 pixel, 1 percent
  friend bool operator==(const SizePreset&, const SizePreset&) = default;
};

inline constexpr const char* kPresetListSection = "Size_Presets";
inline constexpr const char* kPresetsFileName = "vistrel.SizePre";
// A "Count" beyond this is taken as damage, not as that many names.
inline constexpr int kMaxPresetCount = 65536;

// The presets file ".SizePre": the list of names in "Size_Presets" ("Count", "1".."N") and one
// section per preset. Every operation reads the file, changes it and writes it back at once when
// anything changed. Errors (unreadable or unwritable file) throw Error.
class SizePresetsFile {
 public:
  explicit SizePresetsFile(std::string path) : path_(std::move(path)) {}

  // The presets file inside a data folder.
  static std::string PathInFolder(const std::string& folder);

  const std::string& path() const { return path_; }

  std::vector<std::string> readNames() const;
  SizePreset readPreset(const std::string& name) const;
  void writePreset(const std::string& name, const SizePreset& preset);
  void erasePreset(const std::string& name);
  // Replaces the list of names: "Count" becomes the new count, the old "1".."n" are removed and
  // "1".."N" written in list order.
  void writeNames(const std::vector<std::string>& names);

 private:
  std::string path_;
};

}  // namespace vistrel::resize
