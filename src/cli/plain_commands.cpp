// Vistrel - picture viewer and organiser.
#include "cli/plain_commands.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "archive/matrix/matrix_file.h"
#include "cli/command_args.h"
#include "cli/plain_picture.h"
#include "formats/file_types.h"
#include "formats/load_route.h"
#include "formats/transform/flip.h"
#include "formats/transform/invert.h"
#include "formats/transform/resample.h"
#include "formats/transform/rotate.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel::cli {

namespace {

// Runs the commands that need only pixels. The usual path is to check the arguments, load with
// LoadPlain, change the pixels and hand the result to SavePlain, whose status becomes the
// command's. kDelegateToDrawing can come back from the load, from the operation or from the save,
// so the load's messages are held back until no delegation can follow: failing paths print them
// here, and otherwise SavePlain does. Collect and matrix skip LoadPlain, and info prints its
// findings instead of saving.
RasterPicture AsBitmapKind(Bitmap pixels) { return {RasterKind::Bitmap, std::move(pixels), {}, {}}; }

// The picture takes the turned pixels and keeps its kind, as the picture layer's rotation does
// for these kinds (a JPEG forgets its file bytes); a Targa image cannot take a bitmap.
void TakeRotatedPixels(RasterPicture& picture, Bitmap pixels) {
  // RunPlainTransform catches this and returns kExitFailed before SavePlain, so no output is
  // written. The pixels of a 24-bit Targa have already been moved out by now, so the picture must
  // not be used after the throw.
  if (picture.kind == RasterKind::Targa) throw Error(ErrorCode::Unsupported, "Cannot assign a bitmap to a Targa image");
  picture.pixels = std::move(pixels);
  // WriteJpegPlain copies non-empty source bytes straight to the output, so leaving them would
  // save the picture unturned.
  picture.source_bytes.clear();
  // The new pixels come from a 24-bit rendering. With the flag left set, PlainPixels would refuse
  // them and the save would be delegated.
  picture.straight_alpha = false;
}

// Applies the operation; false when it needs drawing. Errors propagate.
bool ApplyTransform(const TransformRequest& request, RasterPicture& picture) {
  // 24-bit pixels render as themselves: they are moved rather than copied.
  std::optional<Bitmap> rendered = picture.pixels.format() == PixelFormat::k24 && !picture.pixels.empty()
                                        ? std::optional<Bitmap>(std::move(picture.pixels))
                                        : PlainRender24(picture);
  // Only the PlainRender24 branch can come back empty, and it leaves the picture as it was, so
  // nothing is lost when the command is delegated.
  if (!rendered) return false;
  switch (request.operation) {
    case TransformOperation::FlipH:
    case TransformOperation::FlipV: {
      const bool vertical = request.operation == TransformOperation::FlipV;
      // Exactly one of the two flags is true: FlipV passes (true, false), FlipH passes (false,
      // true).
      if (!FlipBitmapInPlace(*rendered, vertical, !vertical))
        throw Error(ErrorCode::Unsupported, "The picture cannot be flipped");
      // Becoming a Bitmap also drops the source bytes, so a flipped JPEG is encoded anew. Unlike
      // rotation, this works for a Targa too.
      picture = AsBitmapKind(std::move(*rendered));
      break;
    }
    case TransformOperation::Rotate: {
      Bitmap rotated;
      // The centre is found by integer division: a 101 x 50 picture turns about (50, 25).
      RotateBitmap(*rendered, rotated, request.angle, kWhiteColor, rendered->width() / 2, rendered->height() / 2);
      TakeRotatedPixels(picture, std::move(rotated));
      break;
    }
    case TransformOperation::Invert:
      InvertBitmap(*rendered);
      picture = AsBitmapKind(std::move(*rendered));
      break;
    case TransformOperation::None: break;
  }
  return true;
}

}  // namespace

int RunPlainInfo(const Args& args) {
  // An entry of a container may be a metafile, which is drawn.
  if (std::find(args.begin(), args.end(), "--entry") != args.end()) return kDelegateToDrawing;
  // --entry has been dealt with above, so a second word of any kind is a usage error here.
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: vistrel-cli info FILE [--entry N]\n");
    return kExitUsage;
  }
  const std::string& path = args[0];
  if (IsContainer(path)) return DescribeContainerEntries(path);
  const PlainLoad load = LoadPlain(path);
  if (load.needs_drawing) return kDelegateToDrawing;
  // The list holds the error of a failed read or the notices of a good one, so it is printed
  // before the picture is tested. Delegation is already settled.
  PrintLoadMessages(path, load);
  if (!load.picture) return kExitFailed;
  // A DICOM file is known by its mark too, whatever its name.
  const bool dicom = RouteForFile(path) == LoadRoute::Dicom;
  const RasterPicture& picture = *load.picture;
  std::printf("type: %s\n", DescribeFileType(dicom ? ".dicom" : FileExtension(path)).c_str());
  std::printf("kind: %s\n", RasterKindName(picture.kind));
  std::printf("width: %d\nheight: %d\n", picture.pixels.width(), picture.pixels.height());
  if (picture.kind == RasterKind::Bitmap) std::printf("bits: %d\n", picture.pixels.bitsPerPixel());
  if (dicom) std::printf("frames: %d\n", load.frames);
  return kExitSuccess;
}

int RunPlainConvert(const Args& arguments) {
  Args paths = arguments;
  // -1 stands for "not given", which keeps 0 usable as an entry or frame number.
  int entry = -1;
  int frame = -1;
  if (!TakeEntryOption(paths, "convert", entry) || !TakeFrameOption(paths, "convert", frame)) return kExitUsage;
  if (paths.size() != 2 || (entry >= 0 && frame >= 0)) {
    std::fprintf(stderr, "usage: vistrel-cli convert IN OUT [--entry N | --frame N]\n");
    return kExitUsage;
  }
  if (entry >= 0) return kDelegateToDrawing;  // an entry may be a metafile
  const std::string& in = paths[0];
  // Tested before loading, because LoadPlain would report a container route as a failed read,
  // giving kExitFailed rather than kExitUsage.
  if (IsContainer(in)) {
    PrintError(in, "a container holds several pictures: name one with --entry N");
    return kExitUsage;
  }
  const PlainLoad load = LoadPlain(in, frame < 0 ? 0 : frame);
  if (load.needs_drawing) return kDelegateToDrawing;
  if (!load.picture) {
    PrintLoadMessages(in, load);
    return kExitFailed;
  }
  return SavePlain(paths[1], *load.picture, in, &load);
}

int RunPlainTransform(const Args& args) {
  TransformRequest request;
  if (const int status = ParseTransformArgs(args, request); status != kExitSuccess) return status;
  PlainLoad load = LoadPlain(request.in);
  if (load.needs_drawing) return kDelegateToDrawing;
  if (!load.picture) {
    PrintLoadMessages(request.in, load);
    return kExitFailed;
  }
  RasterPicture& picture = *load.picture;
  try {
    if (!ApplyTransform(request, picture)) return kDelegateToDrawing;
  } catch (const std::exception& e) {
    PrintLoadMessages(request.in, load);
    PrintError(request.in, e.what());
    return kExitFailed;
  }
  return SavePlain(request.out, picture, request.in, &load);
}

int RunPlainResize(const Args& args) {
  ResizeRequest request;
  if (const int status = ParseResizeArgs(args, request); status != kExitSuccess) return status;
  PlainLoad load = LoadPlain(request.in);
  if (load.needs_drawing) return kDelegateToDrawing;
  if (!load.picture) {
    PrintLoadMessages(request.in, load);
    return kExitFailed;
  }
  // This points into load.picture, so it must not be used once the picture is reset below.
  const Bitmap* pixels = PlainPixels(*load.picture);
  if (!pixels) return kDelegateToDrawing;
  Bitmap result;
  try {
    // 24-bit pixels are read where they lie: no copy of a large picture.
    if (pixels->format() == PixelFormat::k24) {
      ResampleBitmap(*pixels, result, request.width, request.height, request.filter, kResizeSupport);
    } else {
      // Resampling mixes neighbouring values, which makes sense for colours but not for palette
      // indexes: the mean of indexes 2 and 6 is entry 4, which may be any colour.
      ResampleBitmap(pixels->toRgb24(), result, request.width, request.height, request.filter, kResizeSupport);
    }
  } catch (const std::exception& e) {
    PrintLoadMessages(request.in, load);
    PrintError(request.in, e.what());
    return kExitFailed;
  }
  load.picture.reset();  // the source is no longer needed while the result is written
  // SavePlain reads only the messages from the load, so the emptied picture does not matter.
  return SavePlain(request.out, AsBitmapKind(std::move(result)), request.in, &load);
}

int RunPlainMatrix(const Args& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: vistrel-cli matrix FILE OUT\n");
    return kExitUsage;
  }
  Bitmap bitmap;
  try {
    bitmap = ReadMatrixFile(args[0], std::string());
  } catch (const std::exception& e) {
    PrintError(args[0], e.what());
    return kExitFailed;
  }
  // The matrix reader is called directly, whatever route the file's name would give, so there is
  // no PlainLoad whose messages SavePlain could print.
  return SavePlain(args[1], AsBitmapKind(std::move(bitmap)), args[0], nullptr);
}

int RunPlainCollect(const Args& args) {
  // Duplicates go to the desktop's trash, which the platform layer handles.
  const auto separator = std::find(args.begin(), args.end(), "--");
  // Only words before "--" count as options, so a file named --delete-duplicates given after it
  // does not delegate. Without a "--" the separator is the end and the whole line is searched.
  if (std::find(args.begin(), separator, "--delete-duplicates") != separator) return kDelegateToDrawing;
  return RunCollect(args, nullptr);
}

}  // namespace vistrel::cli
