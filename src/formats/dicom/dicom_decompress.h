// Vistrel - picture viewer and organiser.
// Compressed DICOM pixel data (RLE, the JPEG family, JPEG-LS, JPEG 2000) decoded by GDCM.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vistrel {

// What the file's header promises about the decoded samples; the decode is refused unless GDCM
// sees the same picture and hands back exactly this many bytes.
struct DicomDecodeRequest {
  int width = 0;
  int height = 0;
  int samples_per_pixel = 1;
  int bytes_per_sample = 1;
  int frames = 1;
};

struct DicomDecoded {
  std::vector<std::uint8_t> samples;  // every frame, little endian, one after the other
  std::string photometric;            // of the decoded samples (the decoders undo YBR_FULL_422's subsampling)
  int planar_configuration = 0;
};

// Decodes the compressed pixel data of a whole DICOM file held in memory. Throws Error(Codec)
// when GDCM cannot read or decode it, Error(Corrupt) when it sees another picture size or
// sample layout than the request, and Error(TooLarge) before allocating beyond the pixel limits.
DicomDecoded DecompressDicomPixels(std::span<const std::uint8_t> file, const DicomDecodeRequest& request);

// For a process that is itself the isolation (the confined decoder, which may start no process
// and is replaced when it dies): decode in this process instead of a child of its own.
void DecompressDicomInThisProcess();

}  // namespace vistrel
