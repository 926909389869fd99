// Vistrel - picture viewer and organiser.
#include "tools/thumbs/thumbs_command.h"

#include "tools/thumbs/tfrm_thumbs.h"

namespace vistrel::thumbs {

// Runs the thumbnail dialog modally, handing it the decode options, the file list and the current
// picture's folder before exec() blocks.
void RunThumbsCommand(SettingsStore& settings, ThumbsPrompts& prompts, const QStringList& file_list,
                      const QString& current_file, QWidget* parent, const DecodeOptions& decode) {
  TfrmThumbs dialog(settings, prompts, parent);
  RunSettings run;
  run.decode = decode;
  dialog.setRunSettings(run);
  dialog.setFileList(file_list);
  const int slash = static_cast<int>(current_file.lastIndexOf(QLatin1Char('/')));
  // Keeps the slash: "/pics/a.png" presets "/pics/", a bare name an empty string.
  dialog.presetFolder(slash < 0 ? QString() : current_file.left(slash + 1));
  dialog.exec();
}

}  // namespace vistrel::thumbs
