// Vistrel - picture viewer and organiser.
#include "formats/dicom/dicom_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "formats/dicom/dicom_attributes.h"
#include "formats/dicom/dicom_codestream.h"
#include "formats/dicom/dicom_decompress.h"
#include "formats/dicom/dicom_dictionary.h"
#include "formats/dicom/dicom_inflate.h"
#include "formats/dicom/dicom_pixels.h"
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

constexpr std::uint16_t kItem = 0xE000;
constexpr std::uint16_t kItemDelimiter = 0xE00D;
constexpr std::uint16_t kSequenceDelimiter = 0xE0DD;

// Value representations whose explicit form has two reserved bytes and a 4-byte length.
bool HasLongExplicitLength(const std::uint8_t* vr) {
  static constexpr const char* kLong[] = {"OB", "OW", "OF", "OD", "OL", "OV", "SQ", "UT", "UN", "UC", "UR", "SV", "UV"};
  for (const char* v : kLong)
    if (vr[0] == v[0] && vr[1] == v[1]) return true;
  return false;
}

std::uint16_t Rd16(const std::uint8_t* p, bool big_endian) {
  return big_endian ? static_cast<std::uint16_t>((p[0] << 8) | p[1]) : Le16(p);
}
std::uint32_t Rd32(const std::uint8_t* p, bool big_endian) {
  return big_endian ? (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3]
                    : Le32(p);
}

std::string Hex4(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%04llX", static_cast<unsigned long long>(value));
  return text;
}

bool IsPlainTextByte(std::uint8_t c) {
  return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Values of 1, 2 and 4 bytes read as numbers (in the data set's byte order) unless text mode is
// on; everything else as text in which only blanks, digits and letters survive.
std::string FormatValue(const std::uint8_t* value, std::size_t length, bool text_mode, bool big_endian) {
  if (!text_mode) {
    if (length == 1) return std::to_string(value[0]);
    if (length == 2) return std::to_string(Rd16(value, big_endian));
    if (length == 4) return std::to_string(static_cast<std::int32_t>(Rd32(value, big_endian)));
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
    if (!data_set_started_) out_.transfer_syntax = LookupTransferSyntax(transfer_syntax_);
    try {
      CheckedPixelBufferSize(out_.width, out_.height, 8);
    } catch (const Error& e) {
      fail(e.code(), e.what());
    }
    if (out_.pixel_data_found && !out_.encapsulated) {
      // Every frame the file names, as far as the data hold them.
      const std::uint64_t frames = out_.attributes.frames.value_or(1) > 1
                                       ? static_cast<std::uint64_t>(*out_.attributes.frames) : 1;
      const std::uint64_t frame = std::uint64_t{out_.width} * out_.height *
                                  static_cast<std::uint64_t>(std::max(1, out_.attributes.samples_per_pixel)) *
                                  static_cast<std::uint64_t>(out_.bytes_per_sample);
      const std::uint64_t wanted = frames > 0 && frame > remaining() / frames ? remaining() : frame * frames;
      out_.samples_offset = pos_;
      out_.samples_size = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, remaining()));
    }
    // The forms beyond implicit and explicit VR little endian name themselves after the elements;
    // listings of those two stay as they always were.
    const DicomEncoding encoding = out_.transfer_syntax.encoding;
    if (encoding != DicomEncoding::ImplicitLittle && encoding != DicomEncoding::ExplicitLittle)
      out_.listing.push_back(dicom_msg::kTransferSyntaxLine + out_.transfer_syntax.name);
    out_.buffer = std::move(file_);
    return std::move(out_);
  }

 private:
  std::size_t remaining() const { return file_.size() - pos_; }
  const std::uint8_t* at() const { return file_.data() + pos_; }
  std::uint16_t rd16(const std::uint8_t* p) const { return Rd16(p, big_endian_); }
  std::uint32_t rd32(const std::uint8_t* p) const { return Rd32(p, big_endian_); }

  [[noreturn]] void fail(ErrorCode code, const std::string& message) {
    throw DicomReadError(code, message, std::move(out_.listing));
  }

  void need(std::size_t bytes, std::size_t element_offset) {
    if (remaining() < bytes) fail(ErrorCode::Truncated, dicom_msg::kLengthUnreadable + Hex4(element_offset));
  }

  // A length beyond the data would make us read or allocate what is not there.
  void checkLength(std::uint32_t length, std::size_t element_offset) {
    if (length != kUndefinedLength && length > remaining())
      fail(ErrorCode::Truncated, dicom_msg::kLengthPastEnd + Hex4(element_offset));
  }

  // The meta group's transfer syntax says how the data set after it is written. Forms that are
  // not read are refused by name before their first element.
  void startDataSet() {
    data_set_started_ = true;
    out_.transfer_syntax = LookupTransferSyntax(transfer_syntax_);
    switch (out_.transfer_syntax.encoding) {
      case DicomEncoding::ImplicitLittle:
        return;
      case DicomEncoding::ExplicitLittle:
        explicit_vr_ = true;
        return;
      case DicomEncoding::ExplicitBig:
        explicit_vr_ = big_endian_ = true;
        out_.big_endian = true;
        return;
      case DicomEncoding::Deflated:
        explicit_vr_ = true;
        inflateDataSet();
        return;
      case DicomEncoding::Encapsulated:
        explicit_vr_ = true;
        return;
      case DicomEncoding::Unsupported:
        break;
    }
    fail(ErrorCode::Unsupported,
         dicom_msg::kTransferSyntax + out_.transfer_syntax.name + dicom_msg::kNotSupported);
  }

  // The data set is one raw deflate stream; it is listed as if it were stored plainly after the
  // meta group, so the offsets count in the inflated data.
  void inflateDataSet() {
    std::vector<std::uint8_t> inflated;
    try {
      inflated = InflateRawDeflate(std::span<const std::uint8_t>(at(), remaining()), kMaxPictureFileBytes);
    } catch (const Error& e) {
      fail(e.code(), e.what());
    }
    file_.resize(pos_);
    file_.insert(file_.end(), inflated.begin(), inflated.end());
  }

  // Value representation and length in explicit form: two reserved bytes and a 4-byte length
  // for the long representations, a 2-byte length for the others.
  std::uint32_t readExplicitLength(std::size_t offset) {
    need(4, offset);
    if (HasLongExplicitLength(at())) {
      need(8, offset);
      const std::uint32_t length = rd32(at() + 4);
      pos_ += 8;
      return length;
    }
    const std::uint32_t length = rd16(at() + 2);
    pos_ += 4;
    return length;
  }

  void readElement() {
    const std::size_t offset = pos_;
    const bool in_meta = !data_set_started_;
    const std::uint16_t group = in_meta ? Le16(at()) : rd16(at());
    const std::uint16_t element = in_meta ? Le16(at() + 2) : rd16(at() + 2);
    pos_ += 4;
    const bool pixel_data = group == 0x7FE0 && element == 0x0010 && depth_ == 0;

    std::uint32_t length = 0;
    if (group == kMetaGroup && element == 0x0001) {
      // Value representation, two reserved bytes and a 4-byte length; the value is skipped and
      // the element is listed with length 0.
      need(8, offset);
      const std::uint32_t skipped = Le32(at() + 4);
      pos_ += 8;
      if (skipped == kUndefinedLength) fail(ErrorCode::Corrupt, dicom_msg::kLengthUndefined + Hex4(offset));
      checkLength(skipped, offset);
      pos_ += skipped;
    } else if (in_meta && group == kMetaGroup) {
      const bool big = big_endian_;
      big_endian_ = false;  // the meta group is always little endian
      length = readExplicitLength(offset);
      big_endian_ = big;
    } else if (explicit_vr_ && group != kItemGroup) {
      if (pixel_data && remaining() >= 2) out_.pixel_words = at()[0] == 'O' && at()[1] == 'W';
      length = readExplicitLength(offset);
    } else {
      need(4, offset);
      length = rd32(at());
      pos_ += 4;
    }
    const bool undefined = length == kUndefinedLength;
    if (!pixel_data) checkLength(length, offset);
    if (group == kMetaGroup && element == kTransferSyntaxElement && !undefined) takeTransferSyntax(length);
    if (pixel_data && undefined && out_.transfer_syntax.encoding != DicomEncoding::Encapsulated)
      fail(ErrorCode::Corrupt, dicom_msg::kLengthUndefined + Hex4(offset));

    const DicomTagInfo info = LookupDicomTag(group, element);
    const bool consumed = depth_ == 0 && IsConsumedImageElement(group, element) && length >= 2 && !undefined;
    if (consumed) takeImageValue(element, rd16(at()));
    if (depth_ == 0 && !undefined && IsDicomPixelAttribute(group, element))
      TakeDicomPixelAttribute(out_.attributes, element, std::span<const std::uint8_t>(at(), length), big_endian_);
    if (info.switches_text_mode) text_mode_ = true;

    std::string line = Hex4(offset) + ": (" + Hex4(group) + "," + Hex4(element) + ") " + info.description;
    if (pixel_data) {
      out_.listing.push_back(std::move(line));
      line.clear();
    }
    line += ": " + std::to_string(length) + " ";
    if (pixel_data || consumed) {
      if (length != 0) line += std::to_string(last_value_);
    } else if (length != 0 && !undefined) {
      line += FormatValue(at(), length, text_mode_, big_endian_);
    }
    out_.listing.push_back(std::move(line));

    if (pixel_data) {
      out_.pixel_data_found = true;
      if (undefined) readFragments(offset);
      // Native samples start right after the length; the length itself is not trusted.
      return;
    }
    if (group == kItemGroup && (element == kItemDelimiter || element == kSequenceDelimiter)) {
      if (depth_ > 0) --depth_;
    } else if (undefined) {
      // A sequence or item of undefined length: its elements follow and are listed in turn; their
      // image values belong to nested pictures (icons) and are not taken.
      ++depth_;
      return;
    }
    pos_ += length;
  }

  // Encapsulated pixel data: items (the first one the offset table) up to the sequence
  // delimiter. Every fragment must lie inside the data; a file that ends after a whole fragment
  // without its delimiter is taken as it is.
  void readFragments(std::size_t pixel_offset) {
    out_.encapsulated = true;
    bool offset_table = true;
    while (remaining() >= 8) {
      const std::size_t item_offset = pos_;
      const std::uint16_t group = rd16(at());
      const std::uint16_t element = rd16(at() + 2);
      const std::uint32_t length = rd32(at() + 4);
      pos_ += 8;
      if (group == kItemGroup && element == kSequenceDelimiter) return;
      if (group != kItemGroup || element != kItem)
        fail(ErrorCode::Corrupt, dicom_msg::kFragmentNotItem + Hex4(item_offset));
      if (length == kUndefinedLength || length > remaining())
        fail(ErrorCode::Truncated, dicom_msg::kFragmentPastEnd + Hex4(item_offset));
      if (!offset_table) out_.fragments.push_back({pos_, length});
      offset_table = false;
      pos_ += length;
    }
    if (remaining() != 0 || offset_table)
      fail(ErrorCode::Truncated, dicom_msg::kFragmentPastEnd + Hex4(pos_ > pixel_offset ? pos_ : pixel_offset));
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
  bool big_endian_ = false;
  int depth_ = 0;  // nesting in sequences and items of undefined length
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

DicomImage ReadDicomBytes(std::span<const std::uint8_t> file, int frame) {
  return ReadDicomContents(std::vector<std::uint8_t>(file.begin(), file.end()), frame);
}

namespace {

int FrameCount(const DicomElements& elements) {
  const std::optional<long long>& frames = elements.attributes.frames;
  if (!frames || *frames <= 1) return 1;
  if (*frames > 0x7FFFFFFF) throw Error(ErrorCode::Corrupt, dicom_msg::kFewerFrames);
  return static_cast<int>(*frames);
}

// GDCM stops the whole program (assertions) on some header values it cannot represent; those are
// refused here, before it sees the file.
void CheckDecodableHeader(const DicomPixelAttributes& a, int bytes_per_sample) {
  const int allocated = bytes_per_sample * 8;
  if (a.samples_per_pixel != 1 && a.samples_per_pixel != 3)
    throw Error(ErrorCode::Unsupported, dicom_msg::kSamplesPerPixel + std::to_string(a.samples_per_pixel));
  const bool bits_ok = (a.bits_allocated == 0 || a.bits_allocated == allocated) && a.bits_stored <= allocated &&
                       a.high_bit < allocated && (a.high_bit < 0 || a.bits_stored == 0 || a.high_bit >= a.bits_stored - 1);
  const bool flags_ok = (a.pixel_representation == 0 || a.pixel_representation == 1) &&
                        (a.planar_configuration == 0 || a.planar_configuration == 1);
  if (!bits_ok || !flags_ok) throw Error(ErrorCode::Corrupt, dicom_msg::kPixelHeader);
}

// The picture of one frame for every file the plain grey rule does not fit.
Bitmap RenderFrame(DicomElements& elements, int frames, int frame) {
  DicomPixelAttributes attributes = elements.attributes;
  const int width = elements.width;
  const int height = elements.height;
  const int bytes = elements.bytes_per_sample;
  std::span<const std::uint8_t> samples;
  std::vector<std::uint8_t> owned;
  if (elements.encapsulated) {
    // Every frame starts a fragment of its own.
    if (elements.fragments.size() < static_cast<std::size_t>(frames))
      throw Error(ErrorCode::Truncated, dicom_msg::kFewerFrames);
    CheckDecodableHeader(attributes, bytes);
    const DicomFrameShape shape{width, height, attributes.samples_per_pixel};
    for (const auto& [offset, size] : elements.fragments)
      if (!CompressedFrameMatches(std::span<const std::uint8_t>(elements.buffer.data() + offset, size), shape))
        throw Error(ErrorCode::Corrupt, dicom_msg::kFrameHeader);
    DicomDecoded decoded = DecompressDicomPixels(
        elements.buffer, {width, height, std::max(1, attributes.samples_per_pixel), bytes, frames});
    attributes.photometric = decoded.photometric;
    attributes.planar_configuration = decoded.planar_configuration;
    owned = std::move(decoded.samples);
    const std::size_t frame_bytes = owned.size() / static_cast<std::size_t>(frames);
    samples = std::span<const std::uint8_t>(owned).subspan(static_cast<std::size_t>(frame) * frame_bytes, frame_bytes);
  } else {
    const std::uint64_t frame_bytes = DicomNativeFrameBytes(attributes, width, height, bytes);
    std::span<const std::uint8_t> all = elements.samples();
    if (frames > 1 && all.size() / static_cast<std::uint64_t>(frames) < frame_bytes)
      throw Error(ErrorCode::Truncated, dicom_msg::kFewerFrames);
    // Big-endian words: 16-bit samples, and 8-bit ones written as OW, come with their bytes
    // swapped; the whole value is turned round (an odd-sized one has its pad byte after it).
    if (elements.big_endian && (bytes == 2 || elements.pixel_words)) {
      const std::size_t end = std::min(elements.buffer.size(), elements.samples_offset + all.size() + all.size() % 2);
      const std::span<const std::uint8_t> words(elements.buffer.data() + elements.samples_offset, end - elements.samples_offset);
      owned.resize(words.size());
      for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        owned[i] = words[i + 1];
        owned[i + 1] = words[i];
      }
      all = std::span<const std::uint8_t>(owned).first(all.size());
    }
    const std::size_t start = static_cast<std::size_t>(std::min<std::uint64_t>(frame_bytes * static_cast<std::uint64_t>(frame), all.size()));
    samples = all.subspan(start, static_cast<std::size_t>(std::min<std::uint64_t>(frame_bytes, all.size() - start)));
  }
  return RenderDicomFrame(attributes, width, height, bytes, samples, elements.listing);
}

}  // namespace

DicomImage ReadDicomContents(std::vector<std::uint8_t> file, int frame) {
  DicomElements elements = ParseDicomElements(std::move(file));
  try {
    const int frames = FrameCount(elements);
    if (frame < 0 || frame >= frames)
      throw Error(ErrorCode::InvalidArgument, dicom_msg::kFrameOutOfRange + std::to_string(frame));
    if (!elements.encapsulated && !elements.big_endian && frames == 1 &&
        IsPlainGreyFrame(elements.attributes, elements.bytes_per_sample)) {
      ScaleSamplesTo8Bit(elements);
      Bitmap bitmap = MakeGreyBitmap(elements.width, elements.height, elements.samples());
      return {std::move(bitmap), std::move(elements.listing), 1};
    }
    Bitmap bitmap = RenderFrame(elements, frames, frame);
    return {std::move(bitmap), std::move(elements.listing), frames};
  } catch (const Error& e) {
    throw DicomReadError(e.code(), e.what(), std::move(elements.listing));
  }
}

DicomImage ReadDicomFile(const std::string& path, int frame) { return ReadDicomContents(ReadFileBytes(path), frame); }

bool HasDicomMarker(std::span<const std::uint8_t> head) {
  return head.size() >= 132 && std::memcmp(head.data() + 128, "DICM", 4) == 0;
}

}  // namespace vistrel
