// Vistrel - picture viewer and organiser.
#include "platform/file_properties.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "platform/native_names.h"

namespace vistrel {

namespace {

constexpr int kReplyTimeoutMs = 5000;

}  // namespace

bool ShowPropertiesInFileManager(const QString& path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
  // FileUrl escapes the name's own bytes, so a name that is not UTF-8 reaches the file manager
  // intact: the byte E9 goes out as %E9.
  const QString uri = FileUrl(path);
  call << QStringList{uri} << QString();  // no startup notification id
  // Blocks the calling thread until an answer comes or the timeout runs out. An error or a timeout
  // gives a message of another type, hence false.
  const QDBusMessage reply = bus.call(call, QDBus::Block, kReplyTimeoutMs);
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace vistrel
