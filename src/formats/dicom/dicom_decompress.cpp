// Vistrel - picture viewer and organiser.
#include "formats/dicom/dicom_decompress.h"

#include <gdcmImage.h>
#include <gdcmImageReader.h>
#include <gdcmTrace.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <istream>
#include <mutex>
#include <streambuf>

#include "formats/bitmap.h"
#include "formats/dicom/dicom_reader.h"
#include "util/error.h"

namespace vistrel {

namespace {

// An input stream over bytes already in memory, so that GDCM reads them without a copy. GDCM
// seeks, so both seek calls are answered.
class MemoryBuffer : public std::streambuf {
 public:
  explicit MemoryBuffer(std::span<const std::uint8_t> data) {
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(data.data()));
    setg(begin, begin, begin + data.size());
  }

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    off_type base = 0;
    if (dir == std::ios_base::cur) base = gptr() - eback();
    else if (dir == std::ios_base::end) base = egptr() - eback();
    const off_type target = base + off;
    if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }
};

// libjpeg inside GDCM prints its messages on the standard error stream itself (fprintf), whatever
// GDCM's trace settings; the reader reports through its errors instead. While any decode runs,
// file descriptor 2 points to /dev/null (other threads' messages in that moment are lost too).
class QuietStandardError {
 public:
  QuietStandardError() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (users_++ != 0) return;
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    saved_ = null >= 0 ? ::fcntl(2, F_DUPFD_CLOEXEC, 3) : -1;
    if (saved_ >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (--users_ != 0 || saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  static inline std::mutex mutex_;
  static inline int users_ = 0;
  static inline int saved_ = -1;
};

// GDCM writes its warnings to standard error unless told not to.
void QuietGdcm() {
  static std::once_flag once;
  std::call_once(once, [] {
    gdcm::Trace::SetDebug(false);
    gdcm::Trace::SetWarning(false);
    gdcm::Trace::SetError(false);
  });
}

}  // namespace

DicomDecoded DecompressDicomPixels(std::span<const std::uint8_t> file, const DicomDecodeRequest& request) {
  QuietGdcm();
  CheckedPixelBufferSize(request.width, request.height, 8);  // refuses absurd sizes
  const std::uint64_t frame_bytes = std::uint64_t{static_cast<std::uint32_t>(request.width)} *
                                    static_cast<std::uint32_t>(request.height) *
                                    static_cast<std::uint64_t>(request.samples_per_pixel) *
                                    static_cast<std::uint64_t>(request.bytes_per_sample);
  const std::uint64_t frames = static_cast<std::uint64_t>(request.frames);
  if (frames == 0 || (frame_bytes != 0 && frames > kMaxPictureFileBytes / frame_bytes))
    throw Error(ErrorCode::TooLarge, "The decoded pixel data would be too large");
  const std::uint64_t total = frame_bytes * frames;

  const QuietStandardError quiet;
  MemoryBuffer buffer(file);
  std::istream in(&buffer);
  gdcm::ImageReader reader;
  reader.SetStream(in);
  if (!reader.Read()) throw Error(ErrorCode::Codec, dicom_msg::kDecodeFailed);
  const gdcm::Image& image = reader.GetImage();
  const unsigned int* dims = image.GetDimensions();
  const unsigned int depth = image.GetNumberOfDimensions() > 2 ? dims[2] : 1;
  const gdcm::PixelFormat& format = image.GetPixelFormat();
  if (dims[0] != static_cast<unsigned>(request.width) || dims[1] != static_cast<unsigned>(request.height) ||
      depth != frames || format.GetSamplesPerPixel() != request.samples_per_pixel ||
      format.GetBitsAllocated() != request.bytes_per_sample * 8 || image.GetBufferLength() != total)
    throw Error(ErrorCode::Corrupt, dicom_msg::kDecodedSize);

  DicomDecoded decoded;
  decoded.samples.resize(static_cast<std::size_t>(total));
  if (!image.GetBuffer(reinterpret_cast<char*>(decoded.samples.data())))
    throw Error(ErrorCode::Codec, dicom_msg::kDecodeFailed);
  decoded.photometric = image.GetPhotometricInterpretation().GetString() ? image.GetPhotometricInterpretation().GetString() : "";
  while (!decoded.photometric.empty() && decoded.photometric.back() == ' ') decoded.photometric.pop_back();
  if (decoded.photometric == "YBR_FULL_422") decoded.photometric = "YBR_FULL";
  decoded.planar_configuration = static_cast<int>(image.GetPlanarConfiguration());
  return decoded;
}

}  // namespace vistrel
