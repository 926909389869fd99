// Vistrel - picture viewer and organiser.
#pragma once

#include <QStringList>

#include "formats/decode_options.h"

class QWidget;

namespace vistrel {
class SettingsStore;
}

namespace vistrel::thumbs {

class ThumbsPrompts;

// The viewer's "Create &Thumbnails" command: the dialog over a copy of the file list, its output
// folder preset to the folder of the current file (with a trailing '/'), shown modally.
// Photos are read with the viewer's decode options.
void RunThumbsCommand(SettingsStore& settings, ThumbsPrompts& prompts, const QStringList& file_list,
                      const QString& current_file, QWidget* parent, const DecodeOptions& decode = {});

}  // namespace vistrel::thumbs
