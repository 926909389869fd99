// Vistrel - picture viewer and organiser.
// The file associations: shell verbs in the settings store's classes root and, on the desktop,
// a desktop entry, a MIME package and the default application of each type.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/desktop_integration.h"
#include "platform/settings_store.h"
#include "tools/assoc/assoc_types.h"

namespace vistrel::assoc {

// The per-user classes root of the settings store; every key below is relative to it.
inline const QString kClassesRoot = QStringLiteral("Software\\Classes");
inline const QString kOwnClass = QStringLiteral("VistrelFile");
inline const QString kOwnClassDescription = QStringLiteral("Vistrel Image");

// What the associations work on.
struct AssocContext {
  SettingsStore* store = nullptr;
  const DesktopIntegration* desktop = nullptr;  // null: the settings store only
  QString program;                              // full file name of the viewer
};

// The default value of a key under the classes root; empty when the key or value is missing.
QString ReadClassName(const SettingsStore& store, const QString& key);

// The command of a verb of the extension's class (C\shell\verb\command); empty when the
// extension has no class or the class no such command.
QString ReadVerbCommand(const SettingsStore& store, const QString& extension, const QString& verb);

// Writes the verb with its caption and command line into the extension's class, first giving
// the extension the class `own_class` (described by `class_description`) when it has none.
// Each value is written through to the store; one that does not reach it throws Error with
// "Failed to set data for ''", leaving the values before it written.
void RegisterVerb(SettingsStore& store, const QString& extension, const QString& verb, const QString& verb_caption,
                  const QString& class_description, const QString& own_class, const QString& command_line);

// The program's full name and "%1", each in double quotation marks, one blank between.
QString CommandLineFor(const QString& program);

// Tells the desktop that file associations changed: its desktop-entry and MIME databases are
// rebuilt (and waited for).
void AnnounceSettingChange(const AssocContext& context);

// "&OK" of the dialog: Open and View for each extension (".JPG"), in order; then, with a
// desktop, the desktop entry, the MIME package and icon, and the default application of the
// extensions' MIME types; then the announcement. Throws Error at the first failure: the
// registrations before it stay, and nothing is announced.
void RegisterAssociations(const AssocContext& context, const QStringList& extensions);

// "Select &Unused": a type is unused when its extension has no Open command in the classes root
// and no mimeapps.list names a default application for its MIME type.
bool IsUnused(const AssocContext& context, const FileType& type);

// The row of an extension (letter case ignored); null when it is none of the 23.
const FileType* FindFileType(const QString& extension);

}  // namespace vistrel::assoc
