// Vistrel - picture viewer and organiser.
#include "formats/dicom/dicom_decompress.h"

#include <gdcmImage.h>
#include <gdcmImageReader.h>
#include <gdcmTrace.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <istream>
#include <mutex>
#include <new>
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

// GDCM writes its warnings to standard error unless told not to.
void QuietGdcm() {
  static std::once_flag once;
  std::call_once(once, [] {
    gdcm::Trace::SetDebug(false);
    gdcm::Trace::SetWarning(false);
    gdcm::Trace::SetError(false);
  });
}

// What the decoding process hands back, at the start of the memory it shares with us.
struct DecodeReport {
  enum Outcome : int { kUnread, kDecoded, kNotReadable, kOtherPicture, kNotDecoded } outcome = kUnread;
  int planar_configuration = 0;
  char photometric[32] = {};
};

// Runs in the decoding process: GDCM reads the whole file and decodes every frame into `out`.
DecodeReport::Outcome DecodeWithGdcm(std::span<const std::uint8_t> file, const DicomDecodeRequest& request,
                                     std::uint64_t total, std::uint8_t* out, DecodeReport& report) {
  MemoryBuffer buffer(file);
  std::istream in(&buffer);
  gdcm::ImageReader reader;
  reader.SetStream(in);
  if (!reader.Read()) return DecodeReport::kNotReadable;
  const gdcm::Image& image = reader.GetImage();
  const unsigned int* dims = image.GetDimensions();
  const unsigned int depth = image.GetNumberOfDimensions() > 2 ? dims[2] : 1;
  const gdcm::PixelFormat& format = image.GetPixelFormat();
  if (dims[0] != static_cast<unsigned>(request.width) || dims[1] != static_cast<unsigned>(request.height) ||
      depth != static_cast<unsigned>(request.frames) || format.GetSamplesPerPixel() != request.samples_per_pixel ||
      format.GetBitsAllocated() != request.bytes_per_sample * 8 || image.GetBufferLength() != total)
    return DecodeReport::kOtherPicture;
  if (!image.GetBuffer(reinterpret_cast<char*>(out))) return DecodeReport::kNotDecoded;
  const char* photometric = image.GetPhotometricInterpretation().GetString();
  std::snprintf(report.photometric, sizeof report.photometric, "%s", photometric ? photometric : "");
  report.planar_configuration = static_cast<int>(image.GetPlanarConfiguration());
  return DecodeReport::kDecoded;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VISTREL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VISTREL_SANITIZED 1
#endif
#endif

// In the decoding process: the decoders size their memory by the codestream's own headers, which
// a damaged file can make huge in a few bytes (OpenJPEG takes over a gigabyte for some 64 x 64
// frames). The address space may grow by 16 times the decoded size and 256 MB, no more; beyond
// that the allocation fails and so does the decode. Sanitizer builds reserve terabytes of address
// space up front and go without the limit.
void LimitDecoderMemory(std::uint64_t total) {
#ifndef VISTREL_SANITIZED
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  const bool known = statm && std::fscanf(statm, "%llu", &pages) == 1;
  if (statm) std::fclose(statm);
  if (!known) return;
  const std::uint64_t now = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0) return;
  const std::uint64_t wanted = now + 16 * total + (std::uint64_t{256} << 20);
  if (limit.rlim_max == RLIM_INFINITY || wanted < limit.rlim_max) limit.rlim_cur = static_cast<rlim_t>(wanted);
  ::setrlimit(RLIMIT_AS, &limit);
#else
  (void)total;
#endif
}

// Anonymous memory shared with the decoding process, unmapped on every way out.
class SharedMemory {
 public:
  explicit SharedMemory(std::size_t bytes) : bytes_(bytes) {
    data_ = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (data_ == MAP_FAILED) throw Error(ErrorCode::TooLarge, "No memory for the decoded pixel data");
  }
  ~SharedMemory() { ::munmap(data_, bytes_); }
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  void* data() const { return data_; }

 private:
  std::size_t bytes_;
  void* data_;
};

}  // namespace

namespace {
std::atomic<bool> decode_in_this_process{false};
}

void DecompressDicomInThisProcess() { decode_in_this_process = true; }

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

  // Debian's GDCM keeps its assertions, and a damaged file can meet one in its parser or its
  // decoders; the decode therefore runs in a process of its own, so that an abort there is one
  // failed read here. The process writes into memory shared with us and leaves with _exit.
  // libjpeg's own messages, printed whatever GDCM's trace settings, go to /dev/null with it.
  const SharedMemory shared(sizeof(DecodeReport) + static_cast<std::size_t>(total));
  auto* report = new (shared.data()) DecodeReport;
  std::uint8_t* samples = static_cast<std::uint8_t*>(shared.data()) + sizeof(DecodeReport);
  std::fflush(nullptr);
  const pid_t child = decode_in_this_process ? 0 : ::fork();
  if (child < 0) throw Error(ErrorCode::Codec, dicom_msg::kDecodeFailed);
  if (child == 0 && decode_in_this_process) {
    try {
      report->outcome = DecodeWithGdcm(file, request, total, samples, *report);
    } catch (const std::bad_alloc&) {
      throw;  // the decoder's memory budget, reported as such
    } catch (...) {
      report->outcome = DecodeReport::kNotDecoded;
    }
  } else if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    LimitDecoderMemory(total);
    try {
      report->outcome = DecodeWithGdcm(file, request, total, samples, *report);
    } catch (...) {
      report->outcome = DecodeReport::kNotDecoded;
    }
    ::_exit(0);
  }
  int status = 0;
  while (child > 0 && ::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw Error(ErrorCode::Codec, dicom_msg::kDecodeFailed);
  }
  const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (finished && report->outcome == DecodeReport::kOtherPicture) throw Error(ErrorCode::Corrupt, dicom_msg::kDecodedSize);
  if (!finished || report->outcome != DecodeReport::kDecoded) throw Error(ErrorCode::Codec, dicom_msg::kDecodeFailed);

  DicomDecoded decoded;
  decoded.samples.assign(samples, samples + total);
  report->photometric[sizeof report->photometric - 1] = '\0';
  decoded.photometric = report->photometric;
  while (!decoded.photometric.empty() && decoded.photometric.back() == ' ') decoded.photometric.pop_back();
  if (decoded.photometric == "YBR_FULL_422") decoded.photometric = "YBR_FULL";
  decoded.planar_configuration = report->planar_configuration;
  return decoded;
}

}  // namespace vistrel
