// Vistrel - picture viewer and organiser.
#include "formats/jpeg2000.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "util/error.h"

namespace vistrel {

namespace {

// A growable output the encoder can seek in: the JP2 writer goes back to fill in box lengths.
struct MemoryStream {
  std::vector<std::uint8_t> bytes;
  // Where the next write goes. After a seek back it lies inside `bytes`, not at the end.
  std::size_t position = 0;
};

// Overwrites in place and grows only past the end. With 100 bytes held, 8 bytes written at 96 grow
// it to 104, while 4 bytes written at 20 leave the size at 100.
OPJ_SIZE_T WriteStream(void* buffer, OPJ_SIZE_T size, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  if (stream->position + size > stream->bytes.size()) stream->bytes.resize(stream->position + size);
  std::memcpy(stream->bytes.data() + stream->position, buffer, size);
  stream->position += size;
  return size;
}

// Moves relative to the current position and returns the distance moved, or -1 if that would go
// before the start. Skipping past the end fills the gap with zeros.
OPJ_OFF_T SkipStream(OPJ_OFF_T offset, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  const auto target = static_cast<OPJ_OFF_T>(stream->position) + offset;
  if (target < 0) return -1;
  stream->position = static_cast<std::size_t>(target);
  if (stream->position > stream->bytes.size()) stream->bytes.resize(stream->position);
  return offset;
}

// Moves to an absolute position, extending the output with zeros when it lies past the end.
OPJ_BOOL SeekStream(OPJ_OFF_T offset, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  if (offset < 0) return OPJ_FALSE;
  stream->position = static_cast<std::size_t>(offset);
  if (stream->position > stream->bytes.size()) stream->bytes.resize(stream->position);
  return OPJ_TRUE;
}

void RememberError(const char* message, void* user) {
  auto* text = static_cast<std::string*>(user);
  // Only the first message is kept, so later ones cannot replace it. Trailing line breaks are cut
  // because the text becomes part of an Error.
  if (text->empty() && message) {
    *text = message;
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  }
}

// These deleters let unique_ptr release OpenJPEG's objects on every way out, including the throws
// in the middle of encoding.
struct ImageFree {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
struct CodecFree {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamFree {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};

// Splits the interleaved rows into the three separate planes of 32-bit samples that OpenJPEG
// takes.
std::unique_ptr<opj_image_t, ImageFree> MakeImage(const Bitmap& rgb) {
  opj_image_cmptparm_t parts[3];
  // Zeroes the fields not set below, such as the component offsets.
  std::memset(parts, 0, sizeof parts);
  for (auto& part : parts) {
    // One sample per pixel in both directions, so no component is subsampled.
    part.dx = part.dy = 1;
    part.w = static_cast<OPJ_UINT32>(rgb.width());
    part.h = static_cast<OPJ_UINT32>(rgb.height());
    part.prec = 8;
    part.sgnd = 0;
  }
  std::unique_ptr<opj_image_t, ImageFree> image(opj_image_create(3, parts, OPJ_CLRSPC_SRGB));
  if (!image) throw Error(ErrorCode::Codec, "JPEG 2000 error: cannot create the image");
  // Creating the image does not set its area, so it is given here; x1 and y1 lie one past the last
  // pixel.
  image->x0 = 0;
  image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(rgb.width());
  image->y1 = static_cast<OPJ_UINT32>(rgb.height());
  OPJ_INT32* red = image->comps[0].data;
  OPJ_INT32* green = image->comps[1].data;
  OPJ_INT32* blue = image->comps[2].data;
  // Runs on across rows because the planes have no padding, while `p` is fetched anew for each
  // bitmap row.
  std::size_t i = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const std::uint8_t* p = rgb.row(y);
    for (int x = 0; x < rgb.width(); ++x, p += 3, ++i) {
      // Bitmap pixels are stored blue first, but the components were declared in the order red,
      // green, blue.
      blue[i] = p[0];
      green[i] = p[1];
      red[i] = p[2];
    }
  }
  return image;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg2000(const Bitmap& bitmap, Jpeg2000Container container) {
  if (bitmap.empty()) throw Error(ErrorCode::InvalidArgument, "JPEG 2000 error: the picture has no pixels");
  const Bitmap rgb = bitmap.toRgb24();
  auto image = MakeImage(rgb);

  opj_cparameters_t parameters;
  // Fills in every field, so it must come before the settings below.
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.tcp_rates[0] = 0;  // no rate limit: lossless
  parameters.cp_disto_alloc = 1;
  // Selects the reversible wavelet; the other one rounds and would not give the pixels back
  // exactly.
  parameters.irreversible = 0;
  parameters.tcp_mct = 1;
  // Every resolution level must keep at least one pixel in each direction.
  const int smaller_side = std::min(rgb.width(), rgb.height());
  // With 6 levels and a smaller side of 20, 32 is too large, so one level is dropped and 16 fits.
  // A side of 1 leaves a single level.
  while (parameters.numresolution > 1 && (1 << (parameters.numresolution - 1)) > smaller_side)
    --parameters.numresolution;

  std::unique_ptr<opj_codec_t, CodecFree> codec(
      opj_create_compress(container == Jpeg2000Container::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!codec) throw Error(ErrorCode::Codec, "JPEG 2000 error: no encoder available");
  std::string message;
  opj_set_error_handler(codec.get(), RememberError, &message);
  // Always throws, so the steps below can rely on success. The codec's own message is preferred,
  // and the step's name is used when there is none.
  auto fail = [&message](const char* step) {
    throw Error(ErrorCode::Codec, std::string("JPEG 2000 error: ") + (message.empty() ? step : message));
  };
  if (!opj_setup_encoder(codec.get(), &parameters, image.get())) fail("encoder setup failed");

  MemoryStream output;
  std::unique_ptr<opj_stream_t, StreamFree> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
  if (!stream) throw Error(ErrorCode::Codec, "JPEG 2000 error: cannot create the output stream");
  // No free function is given because `output` belongs to this function. It is declared before the
  // stream and so outlives it.
  opj_stream_set_user_data(stream.get(), &output, nullptr);
  opj_stream_set_write_function(stream.get(), WriteStream);
  opj_stream_set_skip_function(stream.get(), SkipStream);
  opj_stream_set_seek_function(stream.get(), SeekStream);

  // The three calls must run in this order: start, encode the tiles, then finish the file.
  if (!opj_start_compress(codec.get(), image.get(), stream.get())) fail("compression could not start");
  if (!opj_encode(codec.get(), stream.get())) fail("encoding failed");
  if (!opj_end_compress(codec.get(), stream.get())) fail("encoding could not finish");
  stream.reset();  // flushes the stream's buffer into `output`
  // The explicit move is needed because a member of a local object would otherwise be copied.
  return std::move(output.bytes);
}

}  // namespace vistrel
