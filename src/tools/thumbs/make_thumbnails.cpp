// Vistrel - picture viewer and organiser.
#include "tools/thumbs/make_thumbnails.h"

#include <exception>
#include <optional>

#include "tools/thumbs/thumb_effects.h"
#include "tools/thumbs/thumb_picture.h"
#include "util/file_io.h"

namespace vistrel::thumbs {

// Turns picture files into encoded thumbnails. MakeThumbnails builds two lists with matching
// indexes, the jobs and their readers, and gives RunThumbJobs a callback that runs
// PrepareThumbnail for one index. PrepareThumbnail writes nothing to disk: it returns the bytes,
// or a state and an error text when loading or encoding throws. The callback refers to
// MakeThumbnails' locals, so it is valid only until RunThumbJobs returns.
void RegisterThumbsFormats() { RegisterCommonPictureFormats(); }

PreparedThumb PrepareThumbnail(const TOptRec& options, const std::string& path, const PictureFormatEntry* entry,
                               const RunSettings& settings) {
  PreparedThumb out;
  std::optional<ThumbPicture> picture;
  Bitmap thumbnail;
  try {
    // The loader receives the sizing rule instead of a size, because the picture's dimensions are
    // not known until the file is opened.
    picture.emplace(ThumbPicture::Load(
        path, entry, [&options](int w, int h) { return ThumbnailSize(options, w, h); }, settings.full_jpeg,
        settings.decode));
    const ThumbSize size = ThumbnailSize(options, picture->width(), picture->height());
    thumbnail.reset(size.width, size.height, PixelFormat::k24);
    picture->drawInto(thumbnail, {0, 0, size.width, size.height});
  } catch (const std::exception& e) {
    out.state = PreparedThumb::State::NotLoaded;
    out.error = e.what();
    return out;
  }
  // The style is given a means to draw the picture again into a rectangle it chooses, so `picture`
  // has to stay loaded until this call is over.
  ApplyThumbStyle(thumbnail, options.Style, options.EffectColor,
                  [&](const ThumbRect& rect) { picture->drawInto(thumbnail, rect); });
  try {
    out.bytes = EncodeThumbnail(thumbnail, options.OutType);
    out.state = PreparedThumb::State::Ready;
  } catch (const std::exception& e) {
    out.state = PreparedThumb::State::NotEncoded;
    out.error = e.what();
    return out;
  }
  // Both sides must be positive for a preview. The state is already Ready here, so a failed
  // preview does not cost the thumbnail.
  if (settings.preview_width > 0 && settings.preview_height > 0) {
    try {
      out.preview = picture->fitted(settings.preview_width, settings.preview_height);
    } catch (const std::exception&) {
      // The preview is a courtesy; the thumbnail is what counts.
    }
  }
  return out;
}

ThumbRunResult MakeThumbnails(const TOptRec& options, ThumbRunObserver& observer, const RunSettings& settings) {
  // Readers are looked up here, once, so the workers never touch the registry.
  const PictureFormatRegistry& registry = PictureFormatRegistry::global();
  std::vector<std::optional<PictureFormatEntry>> entries;
  std::vector<ThumbJob> jobs;
  entries.reserve(options.Files.size());
  jobs.reserve(options.Files.size());
  const std::string folder = OutputFolder(options.OutDir);
  for (const std::string& file : options.Files) {
    std::string ext = FileExtension(file);
    if (!ext.empty()) ext.erase(0, 1);
    const PictureFormatEntry* entry = registry.find(ext);
    // The entry is copied, so workers need no pointer into the registry. A file without a reader
    // still gets an empty slot; skipping it would shift the later entries against their jobs.
    entries.push_back(entry ? std::optional<PictureFormatEntry>(*entry) : std::nullopt);
    const bool vector = entry && (entry->kind == GraphicKind::Metafile || entry->kind == GraphicKind::Dxf);
    jobs.push_back({file, ThumbnailName(options, file), folder, vector});
  }
  auto prepare = [&](std::size_t i) {
    // A missing reader is passed on as null, leaving it to the load step to deal with.
    return PrepareThumbnail(options, jobs[i].input, entries[i] ? &*entries[i] : nullptr, settings);
  };
  return RunThumbJobs(jobs, prepare, settings.threads, observer);
}

}  // namespace vistrel::thumbs
