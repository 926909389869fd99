// Vistrel - picture viewer and organiser.
#include "tools/assoc/assoc_tools.h"

#include <QDir>
#include <QFile>

#include "tools/assoc/assoc_messages.h"
#include "util/error.h"

namespace vistrel::assoc {

namespace {

// Registers the viewer as the opener of picture files, first as verbs in the settings store, then
// on the desktop. RegisterAssociations drives both: it writes Open and View for each extension,
// collects the MIME types found in the type table, passes them to the desktop step and has the
// databases rebuilt. Key names stay relative to the classes root until the store is called. The
// read side tells what is registered already, which decides the class a verb goes into and whether
// a type counts as unused.
QString Key(const QString& relative) { return kClassesRoot + QLatin1Char('\\') + relative; }

// Sets a key's default value and writes it through, so a failure is seen at the value it hits.
void WriteDefault(SettingsStore& store, const QString& key, const QString& value) {
  store.setValue(Key(key), QString(), QString(), value);
  if (!store.sync()) throw Error(ErrorCode::Io, QString::fromUtf8(msg::kFailedToSetData).replace("%s", QString()).toStdString());
}

QByteArray Utf8(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The desktop side of a registration: what the desktop needs to open the types in the program.
void MakeReal(const AssocContext& context, const QStringList& mime_types) {
  const DesktopIntegration& desktop = *context.desktop;
  desktop.writeDataFile(QStringLiteral("applications/") + Text(kDesktopId),
                        Utf8(DesktopEntryText(context.program.toStdString())));

  // Only globs the system lacks go into the package: where it knows "*.dcm" but neither "*.dicom"
  // nor "*.dic", application/dicom is written with the latter two.
  std::vector<OwnMimeType> missing;
  for (const OwnMimeType& type : OwnMimeTypes())
    if (!desktop.systemKnowsGlob(Text(type.glob))) missing.push_back(type);
  if (!missing.empty())
    desktop.writeDataFile(QStringLiteral("mime/packages/") + Text(kMimePackageName),
                          Utf8(MimePackageXml(missing)));

  QFile icon(QStringLiteral(":/vistrel/vistrel.svg"));
  if (icon.open(QIODevice::ReadOnly))
    desktop.writeDataFile(QStringLiteral("icons/hicolor/scalable/apps/") + Text(kIconName) +
                              QStringLiteral(".svg"),
                          icon.readAll());

  // Names the desktop entry, so it comes after the entry has been written.
  desktop.setDefaultApplication(mime_types, Text(kDesktopId));
}

}  // namespace

QString ReadClassName(const SettingsStore& store, const QString& key) {
  // A missing value and an empty one come back alike, so callers need only isEmpty().
  return store.value(Key(key), QString(), QString()).value_or(QString());
}

QString ReadVerbCommand(const SettingsStore& store, const QString& extension, const QString& verb) {
  // Two lookups: with ".JPG" naming the class VistrelFile, the command is read from
  // VistrelFile\shell\Open\command.
  const QString class_name = ReadClassName(store, extension);
  if (class_name.isEmpty()) return {};
  return ReadClassName(store, class_name + QStringLiteral("\\shell\\") + verb + QStringLiteral("\\command"));
}

void RegisterVerb(SettingsStore& store, const QString& extension, const QString& verb, const QString& verb_caption,
                  const QString& class_description, const QString& own_class, const QString& command_line) {
  QString class_name = ReadClassName(store, extension);
  // An extension that has a class keeps it, and the verb is added there. In RegisterAssociations
  // the View call thus finds the class the Open call has just written.
  if (class_name.isEmpty()) {
    WriteDefault(store, extension, own_class);
    WriteDefault(store, own_class, class_description);
    class_name = own_class;
  }
  const QString verb_key = class_name + QStringLiteral("\\Shell\\") + verb;
  WriteDefault(store, verb_key, verb_caption);
  WriteDefault(store, verb_key + QStringLiteral("\\Command"), command_line);
}

QString CommandLineFor(const QString& program) {
  return QLatin1Char('"') + QDir::toNativeSeparators(program) + QStringLiteral("\" \"%1\"");
}

void AnnounceSettingChange(const AssocContext& context) {
  if (context.desktop) context.desktop->refreshDatabases();
}

void RegisterAssociations(const AssocContext& context, const QStringList& extensions) {
  const QString command_line = CommandLineFor(context.program);
  QStringList mime_types;
  for (const QString& row_extension : extensions) {
    const QString extension = row_extension.trimmed();
    RegisterVerb(*context.store, extension, QStringLiteral("Open"), QStringLiteral("&Open"), kOwnClassDescription,
                 kOwnClass, command_line);
    RegisterVerb(*context.store, extension, QStringLiteral("View"), QStringLiteral("&View"), kOwnClassDescription,
                 kOwnClass, command_line);
    // The verbs above are written even for an extension without a row; it merely adds no MIME
    // type.
    if (const FileType* type = FindFileType(extension)) mime_types << Text(type->mime_type);
  }
  // .BMP and .DIB both give image/bmp, for example.
  mime_types.removeDuplicates();
  if (context.desktop && !mime_types.isEmpty()) MakeReal(context, mime_types);
  AnnounceSettingChange(context);
}

bool IsUnused(const AssocContext& context, const FileType& type) {
  if (!ReadVerbCommand(*context.store, Text(type.extension), QStringLiteral("Open")).isEmpty())
    return false;
  // Without a desktop the store alone decides.
  return !context.desktop || !context.desktop->hasDefaultApplication(Text(type.mime_type));
}

const FileType* FindFileType(const QString& extension) {
  // The pointer leads into the static rows of FileTypes(), so it stays valid and is not the
  // caller's to delete.
  for (const FileType& type : FileTypes())
    if (extension.compare(Text(type.extension), Qt::CaseInsensitive) == 0) return &type;
  return nullptr;
}

}  // namespace vistrel::assoc
