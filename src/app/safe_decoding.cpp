// Vistrel - picture viewer and organiser.
#include "app/safe_decoding.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>
#include <QVariant>

#include "picture/sandboxed_load.h"
#include "sandbox/decoder_client.h"

namespace vistrel {

namespace {
// Set on a window once it has said the decoder cannot be shut in.
constexpr const char* kToldUnconfined = "vistrelToldDecoderUnconfined";
}

// Turning the decoder off hands over a null client, and turning it on again while one is set
// leaves that one in place without looking for the program.
bool UseDecoderProcess(bool on, QString* why) {
  if (!on) {
    SetViewerDecoder(nullptr);
    return true;
  }
  if (ViewerDecoder()) return true;
  const std::string program = sandbox::FindDecoderProgram();
  if (program.empty()) {
    if (why) *why = QStringLiteral("The decoder program vistrel-decoder was not found beside the viewer");
    return false;
  }
  auto client = std::make_shared<sandbox::DecoderClient>(program);
  // Called before the move on the next line, which leaves `client` empty.
  client->warmUp();
  SetViewerDecoder(std::move(client));
  return true;
}

void CheckDecoderConfinement(QWidget* window) {
  const std::shared_ptr<sandbox::DecoderClient> decoder = ViewerDecoder();
  if (!decoder) return;
  const std::optional<sandbox::ConfinementReport> report = decoder->confinement();
  // Without a report nothing is decided yet: the decoder stays, and a later call looks again.
  if (!report || report->seccomp || !sandbox::SeccompBuiltIn()) return;
  // Comes before the property check, so a window that has already shown its notice still switches
  // the decoder off.
  SetViewerDecoder(nullptr);
  // A property never set reads as false, so the first call for a window goes on to the notice.
  if (window->property(kToldUnconfined).toBool()) return;
  window->setProperty(kToldUnconfined, true);
  ShowDecoderNotice(window, QStringLiteral("This system cannot shut the picture decoder in (%1); pictures are decoded "
                                           "inside the viewer.")
                                .arg(QString::fromStdString(report->detail).trimmed()));
}

void ShowDecoderNotice(QWidget* window, const QString& text) {
  auto* box = window->findChild<QMessageBox*>(QLatin1String(kDecoderNoticeName));
  if (!box) {
    // Made as a child of the window: findChild finds it next time, and Qt deletes it with the
    // window.
    box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), QString(), QMessageBox::Ok, window);
    box->setObjectName(QLatin1String(kDecoderNoticeName));
    box->setWindowModality(Qt::NonModal);
  }
  box->setText(text);
  box->show();
}

}  // namespace vistrel
