// Vistrel - picture viewer and organiser.
// The Tools menu's "Create &Thumbnails": opens the thumbnail dialog over the file list.
#include "app/tfrm_vistrel.h"
#include "tools/thumbs/thumbs_command.h"
#include "tools/thumbs/thumbs_prompts.h"

namespace vistrel {

void TfrmVistrel::wireThumbsCommands() {
  provide(QStringLiteral("Create &Thumbnails"), [this] { CreateThumbnails1Click(); });
}

void TfrmVistrel::CreateThumbnails1Click() {
  thumbs::QtThumbsPrompts real_prompts;
  thumbs::ThumbsPrompts& prompts = services_.thumbs_prompts ? *services_.thumbs_prompts : real_prompts;
  thumbs::RunThumbsCommand(*services_.settings, prompts, FileList, CurrentFile, this, decode_options_);
}

}  // namespace vistrel
