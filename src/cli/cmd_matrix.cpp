// Vistrel - picture viewer and organiser.
// vistrel-cli matrix and crypt: matrix files as pictures, and the picture key stream.
#include <cstdio>
#include <exception>
#include <string>

#include "archive/matrix/image_crypt.h"
#include "archive/matrix/matrix_file.h"
#include "cli/commands.h"
#include "picture/raster_graphic.h"
#include "picture/render.h"
#include "picture/viewer_load.h"
#include "platform/form_storage.h"
#include "platform/settings_store.h"

namespace vistrel::cli {

// Two commands that each build a bitmap and hand it to SaveForCommand, whose status they return.
// One reads the bitmap from a matrix file; the other renders a loaded picture to 24 bits and XORs
// it with a key stream. The reading and computing sit inside try blocks, so an exception is
// reported under the input path and nothing is saved.
int RunMatrix(const Args& args) {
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
  return SaveForCommand(args[1], RasterGraphic(GraphicKind::Bitmap, std::move(bitmap)));
}

int RunCrypt(const Args& args) {
  std::vector<std::string> paths;
  std::string key;
  // Kept apart from the key's text because an empty key is accepted, while a missing --key is a
  // usage error.
  bool have_key = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--key" && i + 1 < args.size()) {
      key = args[++i];
      have_key = true;
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.size() != 2 || !have_key) {
    std::fprintf(stderr, "usage: vistrel-cli crypt IN OUT --key KEY\n");
    return kExitUsage;
  }
  Bitmap result;
  try {
    const LoadedImage loaded = LoadImageForViewer(paths[0]);
    // The same seed setting as the viewer's, so an empty key means the same stream in both.
    IniSettingsStore settings(IniSettingsStore::defaultRootFolder());
    const FormStorage storage(settings, QStringLiteral("Main"));
    const std::uint32_t empty_key_seed =
        ParseSeedSetting(storage.readString(QString::fromLatin1(kEmptyKeySeedSetting), QString()).toStdString())
            .value_or(kDefaultEmptyKeySeed);
    // XOR undoes itself, so a second run with the same key and seed setting restores the rendered
    // pixels, as long as the output format stored them without loss.
    result = XorWithKeyStream(RenderToBitmap24(*loaded.graphic), SeedForKey(key), empty_key_seed);
  } catch (const std::exception& e) {
    PrintError(paths[0], e.what());
    return kExitFailed;
  }
  return SaveForCommand(paths[1], RasterGraphic(GraphicKind::Bitmap, std::move(result)));
}

}  // namespace vistrel::cli
