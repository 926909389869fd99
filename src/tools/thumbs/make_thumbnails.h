// Vistrel - picture viewer and organiser.
// MakeThumbnails: every file of the list loaded, drawn into its thumbnail, decorated and written.
#pragma once

#include <string>

#include "picture/picture_format_registry.h"
#include "tools/thumbs/thumb_options.h"
#include "tools/thumbs/thumb_run.h"

namespace vistrel::thumbs {

// How a run is carried out; none of it changes a thumbnail's bytes except `full_jpeg`.
struct RunSettings {
  int threads = 0;         // 0: one per processor; 1: everything on the calling thread
  int preview_width = 0;   // the preview box; 0 makes no previews
  int preview_height = 0;
  bool full_jpeg = false;  // decode JPEG files at full size instead of the smallest scale that covers the thumbnail
  DecodeOptions decode;    // photos upright by their orientation, as the viewer shows them
};

// The rows the thumbnail dialog registers each time it is created (the main window's first
// twelve: WMF ... JNG), so that its runs read the same types whoever opened it.
void RegisterThumbsFormats();

// One file's thumbnail: loaded with `entry`'s reader, sized, drawn, decorated by the style and
// encoded as the output type.
PreparedThumb PrepareThumbnail(const TOptRec& options, const std::string& path, const PictureFormatEntry* entry,
                               const RunSettings& settings);

// The run over options.Files, in list order, through the global picture format registry. The
// options must have passed OptionsProblem.
ThumbRunResult MakeThumbnails(const TOptRec& options, ThumbRunObserver& observer, const RunSettings& settings = {});

}  // namespace vistrel::thumbs
