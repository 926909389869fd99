// Vistrel - picture viewer and organiser.
#include "formats/dicom/dicom_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "formats/dicom/dicom_dictionary.h"
#include "util/file_io.h"
#include "util/little_endian.h"

namespace vistrel {

namespace {

constexpr std::uint16_t kMetaGroup = 0x0002;
constexpr std::uint16_t kImageGroup = 0x0028;
constexpr std::uint16_t kRows = 0x0010;
constexpr std::uint16_t kColumns = 0x0011;
constexpr std::uint16_t kBitsAllocated = 0x0100;
constexpr std::uint16_t kBitsStored = 0x0101;
constexpr std::uint16_t kHighBit = 0x0102;
constexpr std::uint32_t kUndefinedLength = 0xFFFFFFFF;
constexpr std::uint16_t kTransferSyntaxElement = 0x0010;
constexpr std::uint16_t kItemGroup = 0xFFFE;  // items and delimiters: no value representation

constexpr const char* kImplicitLittleEndian = "1.2.840.10008.1.2";
constexpr const char* kExplicitLittleEndian = "1.2.840.10008.1.2.1";

// Value representations whose explicit form has two reserved bytes and a 4-byte length.
bool HasLongExplicitLength(const std::uint8_t* vr) {
  static constexpr const char* kLong[] = {"OB", "OW", "OF", "OD", "OL", "OV", "SQ", "UT", "UN", "UC", "UR", "SV", "UV"};
  for (const char* v : kLong)
    if (vr[0] == v[0] && vr[1] == v[1]) return true;
  return false;
}

// The name of a transfer syntax this reader does not decode, for the refusal.
std::string TransferSyntaxName(const std::string& uid) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"1.2.840.10008.1.2.1.99", "Deflated Explicit VR Little Endian"},
      {"1.2.840.10008.1.2.2", "Explicit VR Big Endian"},
      {"1.2.840.10008.1.2.5", "RLE Lossless"},
      {"1.2.840.10008.1.2.4.50", "JPEG Baseline"},
      {"1.2.840.10008.1.2.4.51", "JPEG Extended"},
      {"1.2.840.10008.1.2.4.57", "JPEG Lossless"},
      {"1.2.840.10008.1.2.4.70", "JPEG Lossless, first-order prediction"},
      {"1.2.840.10008.1.2.4.80", "JPEG-LS Lossless"},
      {"1.2.840.10008.1.2.4.81", "JPEG-LS Near-Lossless"},
      {"1.2.840.10008.1.2.4.90", "JPEG 2000 Lossless"},
      {"1.2.840.10008.1.2.4.91", "JPEG 2000"},
  };
  for (const auto& [key, name] : kNames)
    if (uid == key) return std::string(name) + " (" + uid + ")";
  if (uid.rfind("1.2.840.10008.1.2.4.", 0) == 0) return "compressed (" + uid + ")";
  return uid;
}

std::string Hex4(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%04llX", static_cast<unsigned long long>(value));
  return text;
}

bool IsPlainTextByte(std::uint8_t c) {
  return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Values of 1, 2 and 4 bytes read as numbers unless text mode is on; everything else as text in
// which only blanks, digits and letters survive.
std::string FormatValue(const std::uint8_t* value, std::size_t length, bool text_mode) {
  if (!text_mode) {
    if (length == 1) return std::to_string(value[0]);
    if (length == 2) return std::to_string(Le16(value));
    if (length == 4) return std::to_string(static_cast<std::int32_t>(Le32(value)));
  }
  std::string text(length, '.');
  for (std::size_t i = 0; i < length; ++i)
    if (IsPlainTextByte(value[i])) text[i] = static_cast<char>(value[i]);
  return text;
}

bool IsConsumedImageElement(std::uint16_t group, std::uint16_t element) {
  if (group != kImageGroup) return false;
  switch (element) {
    case kRows: case kColumns: case kBitsAllocated: case kBitsStored: case kHighBit: return true;
    default: return false;
  }
}

// The offset of the first element, or none for data that is not DICOM.
bool FindFirstElement(std::span<const std::uint8_t> file, std::size_t& start) {
  static const std::uint8_t kMarker[4] = {'D', 'I', 'C', 'M'};
  if (file.size() >= 4 && std::memcmp(file.data(), kMarker, 4) == 0) {
    start = 4;
    return true;
  }
  if (file.size() >= 132 && std::memcmp(file.data() + 128, kMarker, 4) == 0) {
    start = 132;
    return true;
  }
  if (file.size() >= 2) {
    const std::uint16_t group = Le16(file.data());
    if (group == 0x0000 || group == 0x0002 || group == 0x0004 || group == 0x0008) {
      start = 0;
      return true;
    }
  }
  return false;
}

// One pass over the elements; keeps the state of the read.
class ElementWalker {
 public:
  explicit ElementWalker(std::vector<std::uint8_t> file) : file_(std::move(file)) {}

  DicomElements run() {
    if (!FindFirstElement(file_, pos_)) fail(ErrorCode::Corrupt, dicom_msg::kNotDicom);
    // The data may end before the pixel data; what was listed so far still counts.
    while (!out_.pixel_data_found && remaining() >= 4) {
      if (!data_set_started_ && Le16(at()) != kMetaGroup) startDataSet();
      readElement();
    }
    try {
      CheckedPixelBufferSize(out_.width, out_.height, 8);
    } catch (const Error& e) {
      fail(e.code(), e.what());
    }
    if (out_.pixel_data_found) {
      const std::size_t wanted = static_cast<std::size_t>(out_.width) * out_.height *
                                 static_cast<std::size_t>(out_.bytes_per_sample);
      out_.samples_offset = pos_;
      out_.samples_size = std::min(wanted, remaining());
    }
    out_.buffer = std::move(file_);
    return std::move(out_);
  }

 private:
  std::size_t remaining() const { return file_.size() - pos_; }
  const std::uint8_t* at() const { return file_.data() + pos_; }

  [[noreturn]] void fail(ErrorCode code, const std::string& message) {
    throw DicomReadError(code, message, std::move(out_.listing));
  }

  void need(std::size_t bytes, std::size_t element_offset) {
    if (remaining() < bytes) fail(ErrorCode::Truncated, dicom_msg::kLengthUnreadable + Hex4(element_offset));
  }

  // Undefined lengths (sequences, encapsulated pixel data) are not decoded; a length beyond the
  // data would make us read or allocate what is not there.
  void checkLength(std::uint32_t length, std::size_t element_offset, bool may_run_short) {
    if (length == kUndefinedLength)
      fail(ErrorCode::Unsupported, dicom_msg::kLengthUndefined + Hex4(element_offset));
    if (!may_run_short && length > remaining())
      fail(ErrorCode::Truncated, dicom_msg::kLengthPastEnd + Hex4(element_offset));
  }

  // The meta group's transfer syntax says how the data set after it is written: implicit VR
  // little endian (also when there is no meta group) or explicit VR little endian. Any other form
  // is refused by name before its first element.
  void startDataSet() {
    data_set_started_ = true;
    if (transfer_syntax_.empty() || transfer_syntax_ == kImplicitLittleEndian) return;
    if (transfer_syntax_ == kExplicitLittleEndian) {
      explicit_vr_ = true;
      return;
    }
    fail(ErrorCode::Unsupported,
         dicom_msg::kTransferSyntax + TransferSyntaxName(transfer_syntax_) + dicom_msg::kNotSupported);
  }

  // Value representation and length in explicit form: two reserved bytes and a 4-byte length
  // for the long representations, a 2-byte length for the others.
  std::uint32_t readExplicitLength(std::size_t offset) {
    need(4, offset);
    if (HasLongExplicitLength(at())) {
      need(8, offset);
      const std::uint32_t length = Le32(at() + 4);
      pos_ += 8;
      return length;
    }
    const std::uint32_t length = Le16(at() + 2);
    pos_ += 4;
    return length;
  }

  void readElement() {
    const std::size_t offset = pos_;
    const std::uint16_t group = Le16(at());
    const std::uint16_t element = Le16(at() + 2);
    pos_ += 4;
    const bool pixel_data = group == 0x7FE0 && element == 0x0010;

    std::uint32_t length = 0;
    if (group == kMetaGroup && element == 0x0001) {
      // Value representation, two reserved bytes and a 4-byte length; the value is skipped and
      // the element is listed with length 0.
      need(8, offset);
      const std::uint32_t skipped = Le32(at() + 4);
      pos_ += 8;
      checkLength(skipped, offset, false);
      pos_ += skipped;
    } else if (group == kMetaGroup || (explicit_vr_ && group != kItemGroup)) {
      length = readExplicitLength(offset);
    } else {
      need(4, offset);
      length = Le32(at());
      pos_ += 4;
    }
    checkLength(length, offset, pixel_data);
    if (group == kMetaGroup && element == kTransferSyntaxElement) takeTransferSyntax(length);

    const DicomTagInfo info = LookupDicomTag(group, element);
    const bool consumed = IsConsumedImageElement(group, element) && length >= 2;
    if (consumed) takeImageValue(element, Le16(at()));
    if (info.switches_text_mode) text_mode_ = true;

    std::string line = Hex4(offset) + ": (" + Hex4(group) + "," + Hex4(element) + ") " + info.description;
    if (pixel_data) {
      out_.listing.push_back(std::move(line));
      line.clear();
    }
    line += ": " + std::to_string(length) + " ";
    if (pixel_data || consumed) {
      if (length != 0) line += std::to_string(last_value_);
    } else if (length != 0) {
      line += FormatValue(at(), length, text_mode_);
    }
    out_.listing.push_back(std::move(line));

    if (pixel_data) {
      // The samples start right after the length; the length itself is not trusted.
      out_.pixel_data_found = true;
      return;
    }
    pos_ += length;
  }

  // A UID padded to even length with a NUL (or, from some writers, a blank).
  void takeTransferSyntax(std::uint32_t length) {
    transfer_syntax_.assign(reinterpret_cast<const char*>(at()), length);
    while (!transfer_syntax_.empty() && (transfer_syntax_.back() == '\0' || transfer_syntax_.back() == ' '))
      transfer_syntax_.pop_back();
  }

  void takeImageValue(std::uint16_t element, std::uint16_t value) {
    last_value_ = value;
    switch (element) {
      case kRows:
        out_.height = value;
        break;
      case kColumns:
        out_.width = value;
        break;
      case kBitsAllocated:
        if (value == 8) {
          out_.bytes_per_sample = 1;
        } else if (value == 16) {
          out_.bytes_per_sample = 2;
        } else {
          out_.listing.push_back(std::to_string(value));
          fail(ErrorCode::Unsupported, dicom_msg::kBitsAllocated + std::to_string(value));
        }
        break;
      case kBitsStored:
        // The sample size follows bits allocated: 16-bit samples holding 8 significant bits are
        // still two bytes each.
        if (value > 16) out_.listing.push_back(std::to_string(value));
        break;
      default:
        break;
    }
  }

  std::vector<std::uint8_t> file_;
  std::size_t pos_ = 0;
  bool text_mode_ = false;
  bool data_set_started_ = false;
  bool explicit_vr_ = false;
  std::string transfer_syntax_;
  std::uint16_t last_value_ = 0;
  DicomElements out_;
};

}  // namespace

DicomElements ParseDicomElements(std::vector<std::uint8_t> file) { return ElementWalker(std::move(file)).run(); }

void ScaleSamplesTo8Bit(DicomElements& elements) {
  if (elements.bytes_per_sample != 2) return;
  std::uint8_t* samples = elements.buffer.data() + elements.samples_offset;
  const std::size_t count = elements.samples_size / 2;
  elements.bytes_per_sample = 1;
  elements.samples_size = count;
  if (count == 0) return;  // no sample, no range to list

  std::uint16_t low = 0xFFFF;
  std::uint16_t high = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t s = Le16(samples + 2 * i);
    low = std::min(low, s);
    high = std::max(high, s);
  }
  std::vector<std::string>& listing = elements.listing;
  listing.push_back("");
  listing.push_back("Pixel value range: min= " + std::to_string(low) + ", max= " + std::to_string(high));
  listing.push_back("");

  // One entry per value in the range; a uniform image (high == low) stays all 0.
  const int range = high - low;
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(range) + 1, 0);
  if (range > 0) {
    for (int d = 0; d <= range; ++d)
      grey[static_cast<std::size_t>(d)] = static_cast<std::uint8_t>(
          std::trunc(static_cast<long double>(d * 255) / static_cast<long double>(range)));
  }
  // In place: sample i is written at i, which its own two bytes at 2i and 2i+1 never precede.
  for (std::size_t i = 0; i < count; ++i) samples[i] = grey[Le16(samples + 2 * i) - low];

  listing.push_back("");
  listing.push_back("Scaled 16-bit data to 8-bit data.");
  listing.push_back("");
}

Bitmap MakeGreyBitmap(int width, int height, std::span<const std::uint8_t> samples) {
  Bitmap bitmap(width, height, PixelFormat::k8);
  std::vector<PaletteColor>& palette = bitmap.palette();
  palette.resize(256);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    palette[static_cast<std::size_t>(i)] = {v, v, v, 0};
  }
  if (bitmap.empty()) return bitmap;  // no pixel buffer to fill (0 wide but some rows high)
  const auto row_width = static_cast<std::size_t>(width);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.row(y);
    const std::size_t start = static_cast<std::size_t>(y) * row_width;
    const std::size_t present = start < samples.size() ? std::min(row_width, samples.size() - start) : 0;
    if (present) std::memcpy(row, samples.data() + start, present);
    std::memset(row + present, 0, row_width - present);
  }
  return bitmap;
}

DicomImage ReadDicomBytes(std::span<const std::uint8_t> file) {
  return ReadDicomContents(std::vector<std::uint8_t>(file.begin(), file.end()));
}

DicomImage ReadDicomContents(std::vector<std::uint8_t> file) {
  DicomElements elements = ParseDicomElements(std::move(file));
  try {
    ScaleSamplesTo8Bit(elements);
    Bitmap bitmap = MakeGreyBitmap(elements.width, elements.height, elements.samples());
    return {std::move(bitmap), std::move(elements.listing)};
  } catch (const Error& e) {
    throw DicomReadError(e.code(), e.what(), std::move(elements.listing));
  }
}

DicomImage ReadDicomFile(const std::string& path) {
  return ReadDicomContents(ReadFileBytes(path));
}

}  // namespace vistrel
