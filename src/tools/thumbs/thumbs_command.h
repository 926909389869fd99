// Vistrel - picture viewer and organiser.
#pragma once

#include <QStringList>

class QWidget;

namespace vistrel {
class SettingsStore;
}

namespace vistrel::thumbs {

class ThumbsPrompts;

// The viewer's "Create &Thumbnails" command: the dialog over a copy of the file list, its output
// folder preset to the folder of the current file (with a trailing '/'), shown modally.
void RunThumbsCommand(SettingsStore& settings, ThumbsPrompts& prompts, const QStringList& file_list,
                      const QString& current_file, QWidget* parent);

}  // namespace vistrel::thumbs
