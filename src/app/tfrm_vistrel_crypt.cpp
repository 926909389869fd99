// Vistrel - picture viewer and organiser.
// Image, Encryption: Encrypt and Decrypt of the shown picture with a typed key.
#include <QDir>
#include <QFileInfo>
#include <exception>

#include "app/tfrm_vistrel.h"
#include "archive/matrix/image_crypt.h"
#include "formats/bmp.h"
#include "picture/render.h"
#include "platform/form_storage.h"
#include "platform/native_names.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

// "C:/Pics/cat.bmp" -> "C:/Pics/cat.enc.bmp": the last extension is replaced.
QString EncryptedCopyName(const QString& file) {
  const QFileInfo info(file);
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot < 0 ? name : name.left(dot);
  return info.dir().filePath(stem + QStringLiteral(".enc.bmp"));
}

}  // namespace

void TfrmVistrel::wireEncryptionCommands() {
  provide(QStringLiteral("Encrypt"), [this] { mnuEncryptClick(); });
  provide(QStringLiteral("&Decrypt"), [this] { mnuDeCryptClick(); });
}

void TfrmVistrel::mnuEncryptClick() { ApplyKeyStream(true); }
void TfrmVistrel::mnuDeCryptClick() { ApplyKeyStream(false); }

void TfrmVistrel::ApplyKeyStream(bool encrypt) {
  try {
    const Graphic* g = ui_.imgPreview->picture().graphic();
    if (!g) throw Error(ErrorCode::InvalidArgument, "There is no picture to transform");
    const Bitmap rendered = RenderToBitmap24(*g);
    const QString key = services_.prompter->askText(this, QStringLiteral("Image Encryption"), QStringLiteral("Key"),
                                                    QString(), true);
    const QByteArray bytes = key.toLocal8Bit();
    const FormStorage storage(*services_.settings, QStringLiteral("Main"));
    const std::uint32_t empty_key_seed =
        ParseSeedSetting(storage.readString(QString::fromLatin1(kEmptyKeySeedSetting), QString()).toStdString())
            .value_or(kDefaultEmptyKeySeed);
    Bitmap result = XorWithKeyStream(rendered, SeedForKey(std::string_view(bytes.constData(), bytes.size())), empty_key_seed);
    // The picture as it was is saved before the shown one changes, so a failed save changes nothing.
    if (encrypt) WriteFileAtomically(NativePath(EncryptedCopyName(CurrentFile)), WriteBmp(rendered));
    ui_.imgPreview->picture().assignBitmap(std::move(result));
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
    return;
  }
  PictureReplaced();
}

}  // namespace vistrel
