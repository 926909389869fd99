// Vistrel - picture viewer and organiser.
// Reading pictures through the confined decoder process: which files go there, the decoding it
// runs (the same readers the viewer runs in-process), and turning its answer back into a
// graphic whose pixels stay in the shared memory they came in.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "picture/viewer_load.h"
#include "sandbox/decoder_client.h"

namespace vistrel {

// Whether the decoder process reads this file: the raster routes and registry kinds (BMP, DIB,
// JPEG, PNG/MNG/JNG, Targa, WBMP, TIFF, PCX, PGM, .411, WebP, AVIF, HEIF/HEIC) and the icon and
// DICOM routes, which give a bitmap. GIF (whose graphic keeps the stored frames for saving),
// metafiles, DXF, matrix files and the containers are read in the viewer.
bool DecodesInDecoder(const std::string& path);
// Whether the decoder reads pictures of a registry kind.
bool DecodesInDecoder(GraphicKind kind);

// The decoder's side: what the viewer's load would make of these bytes, as frames.
sandbox::DecodedPicture DecodeForViewer(std::vector<std::uint8_t> bytes, const std::string& name,
                                        const sandbox::DecodeOptions& options);

// The viewer's side: opens `path`, has `client` decode it and builds the graphic. Throws Error
// as the in-process load would, or sandbox::DecoderFailure.
// The decoder's options for a viewer-side decode that honours `photo` (auto-rotation).
sandbox::DecodeOptions DecoderOptionsFor(const DecodeOptions& photo);

LoadedImage LoadThroughDecoder(sandbox::DecoderClient& client, const std::string& path,
                               const sandbox::DecodeOptions& options = {});

// The picture's size as shown, read by the decoder, for the kinds whose header only a library
// reads (those with a ReducedDecoder). Throws as LoadThroughDecoder does.
struct PictureSize {
  int width = 0;
  int height = 0;
};
PictureSize PictureSizeThroughDecoder(sandbox::DecoderClient& client, const std::string& path,
                                      const sandbox::DecodeOptions& options);

// The program-wide decoder the viewer's loads use (LoadImageForViewer, BindViewerLoad) for the
// files it reads; none (null) means everything is read in-process.
void SetViewerDecoder(std::shared_ptr<sandbox::DecoderClient> client);
std::shared_ptr<sandbox::DecoderClient> ViewerDecoder();

}  // namespace vistrel
