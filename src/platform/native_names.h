// Vistrel - picture viewer and organiser.
// File names as the file system holds them, carried in QString without loss.
//
// A Linux file name is a string of bytes, usually but not always UTF-8 (old archives and old
// USB drives hold Latin-1 and other code pages). Qt decodes names as UTF-8 and replaces the bytes
// that do not decode, so such a file could neither be listed nor opened. Here a name's bytes are
// decoded as UTF-8 where they are valid and every other byte b becomes the lone surrogate
// U+DC00 + b (as Python's "surrogateescape" does; valid UTF-8 never decodes to a lone surrogate),
// and the same name turns back into exactly its bytes. Every file access of the viewer and the
// folder scanner goes through these functions; names from Qt's own sources (dialogs, drops,
// settings) are valid Unicode and come out as their UTF-8 bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <string>

namespace vistrel {

// Bytes of a name (or path) from the file system or the command line to a QString.
QString NameFromBytes(const QByteArray& bytes);
QString NameFromNative(const std::string& bytes);

// The bytes a QString name stands for: its UTF-8, with escaped bytes restored.
QByteArray NameToBytes(const QString& name);
// The same for the core's readers and writers, which open std::string paths byte for byte.
std::string NativePath(const QString& name);

// The file name of a "file:" URL whose path was percent-encoded from the name's bytes (drops).
QString NameFromUrl(const QUrl& url);
// The fully encoded "file:" URL of a name (made absolute), every byte that needs it as %XX.
QString FileUrl(const QString& name);

// The program's arguments (argv[1] on), decoded as names.
QStringList ArgumentsFromArgv(int argc, char** argv);

// An absolute, cleaned form of the name, taken against the current folder; no file is touched.
QString AbsoluteName(const QString& name);

// What a stat() of the name finds (symbolic links followed).
bool IsFile(const QString& name);
bool IsFolder(const QString& name);
bool Exists(const QString& name);

struct NativeFileInfo {
  bool exists = false;
  std::int64_t size = 0;
  std::int64_t modified_seconds = 0;  // since the epoch
};
NativeFileInfo StatName(const QString& name);

// Removes a file; false with errno set when it cannot.
bool RemoveFile(const QString& name);

// The full names of every entry of a folder that is not itself a folder (hidden entries
// included), in the order the file system gives them; empty when the folder cannot be read.
QStringList ListFolderEntries(const QString& folder);

}  // namespace vistrel
