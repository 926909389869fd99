// Vistrel - picture viewer and organiser.
// The commands vistrel-cli answers itself, without the picture layer. Each returns the exit status,
// or kDelegateToDrawing (plain_picture.h) before printing or writing anything when the files or
// options at hand need vistrel-cli-qt.
#pragma once

#include "cli/commands.h"

namespace vistrel::cli {

int RunPlainInfo(const Args& args);
int RunPlainConvert(const Args& args);
int RunPlainTransform(const Args& args);
int RunPlainResize(const Args& args);
int RunPlainMatrix(const Args& args);
int RunPlainCollect(const Args& args);

}  // namespace vistrel::cli
