// Vistrel - picture viewer and organiser.
#include "platform/native_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <memory>
#include <vector>

namespace vistrel {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // byte b travels as U+DC00 + b (b >= 0x80)

// The code point of the valid UTF-8 sequence at p (at most `left` bytes), or none.
bool DecodeOne(const unsigned char* p, qsizetype left, char32_t& code, int& length) {
  // The lead byte gives the length and the top bits of the code, and `least` is the smallest code
  // that needs that length. For C3 A9, code starts at 3 and becomes (3 << 6) | 0x29 = 0xE9, which
  // is above 0x80 and so accepted. A continuation byte in the lead position matches no pattern and
  // is refused.
  const unsigned char c = p[0];
  char32_t least = 0;
  if ((c & 0xE0) == 0xC0) {
    length = 2, code = c & 0x1F, least = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3, code = c & 0x0F, least = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4, code = c & 0x07, least = 0x10000;
  } else {
    return false;
  }
  // Must come before the loop, which would otherwise read past the end of a name that breaks off
  // inside a sequence.
  if (left < length) return false;
  for (int k = 1; k < length; ++k) {
    if ((p[k] & 0xC0) != 0x80) return false;
    code = (code << 6) | (p[k] & 0x3F);
  }
  // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not valid UTF-8.
  return code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// Each byte after the first carries six bits, and the first takes what is left: U+20AC becomes E2
// 82 AC. NameToBytes handles surrogates itself and passes none on to this.
void AppendUtf8(QByteArray& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool Stat(const QString& name, struct stat& st) { return ::stat(NameToBytes(name).constData(), &st) == 0; }

}  // namespace

QString NameFromBytes(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n;) {
    if (p[i] < 0x80) {
      out += QChar(static_cast<char16_t>(p[i++]));
      continue;
    }
    char32_t code = 0;
    int length = 0;
    if (!DecodeOne(p + i, n - i, code, length)) {
      // Only one byte is escaped before decoding starts again at the next, so one bad byte does
      // not spoil the valid text after it: 63 E9 2E becomes "c", U+DCE9, ".". Bytes below 0x80
      // were handled above, so escapes stay within U+DC80 to U+DCFF.
      out += QChar(static_cast<char16_t>(kEscapeBase + p[i++]));
      continue;
    }
    if (code >= 0x10000) {
      out += QChar(QChar::highSurrogate(code));
      out += QChar(QChar::lowSurrogate(code));
    } else {
      out += QChar(static_cast<char16_t>(code));
    }
    i += length;
  }
  return out;
}

QString NameFromNative(const std::string& bytes) {
  return NameFromBytes(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QByteArray NameToBytes(const QString& name) {
  QByteArray out;
  out.reserve(name.size());
  const qsizetype n = name.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = name[i].unicode();
    // Pairs must be tested before escapes, because the low half of a real pair can fall in the
    // escape range: U+1F480 is D83D DC80, and its second unit must not turn into the byte 80.
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(name[i + 1].unicode())) {
      AppendUtf8(out, QChar::surrogateToUcs4(u, name[i + 1].unicode()));
      ++i;
    } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
      out += static_cast<char>(u - kEscapeBase);
    } else if (QChar::isSurrogate(u)) {
      AppendUtf8(out, 0xFFFD);  // a lone surrogate that stands for no byte
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::string NativePath(const QString& name) {
  const QByteArray bytes = NameToBytes(name);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString NameFromUrl(const QUrl& url) {
  // The fully encoded path is plain ASCII, so toLatin1() loses nothing. Decoding the percent signs
  // then yields the name's bytes, which need not be UTF-8, and NameFromBytes escapes those that
  // are not.
  return NameFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString FileUrl(const QString& name) {
  return QStringLiteral("file://") + QString::fromLatin1(NameToBytes(AbsoluteName(name)).toPercentEncoding("/"));
}

QStringList ArgumentsFromArgv(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << NameFromBytes(QByteArray(argv[i]));
  return arguments;
}

QString AbsoluteName(const QString& name) {
  // An empty name stays empty; joined to the current folder it would turn into that folder's name.
  if (name.isEmpty()) return name;
  if (QDir::isAbsolutePath(name)) return QDir::cleanPath(name);
  // The current folder is asked from the system as bytes, so that one whose name is not UTF-8
  // survives through NameFromBytes.
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means the buffer was too short, and it is doubled until it has passed 1 MiB. On
    // another error, or beyond that size, Qt's idea of the current folder is used instead.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + name);
    buffer.resize(buffer.size() * 2);
  }
  return QDir::cleanPath(NameFromBytes(QByteArray(buffer.data())) + QLatin1Char('/') + name);
}

bool IsFile(const QString& name) {
  struct stat st {};
  return Stat(name, st) && S_ISREG(st.st_mode);
}

bool IsFolder(const QString& name) {
  struct stat st {};
  return Stat(name, st) && S_ISDIR(st.st_mode);
}

bool Exists(const QString& name) {
  struct stat st {};
  return Stat(name, st);
}

NativeFileInfo StatName(const QString& name) {
  struct stat st {};
  NativeFileInfo info;
  if (!Stat(name, st)) return info;
  info.exists = true;
  info.size = static_cast<std::int64_t>(st.st_size);
  info.modified_seconds = static_cast<std::int64_t>(st.st_mtime);
  return info;
}

// unlink() removes a symbolic link itself, not the file it points to.
bool RemoveFile(const QString& name) { return ::unlink(NameToBytes(name).constData()) == 0; }

QStringList ListFolderEntries(const QString& folder) {
  QStringList names;
  struct Closer {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  const std::unique_ptr<DIR, Closer> dir(::opendir(NameToBytes(folder).constData()));
  if (!dir) return names;
  const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  while (const dirent* entry = ::readdir(dir.get())) {
    const QByteArray raw(entry->d_name);
    if (raw == "." || raw == "..") continue;
    const QString full = prefix + NameFromBytes(raw);
    // The type that readdir() supplies spares a stat() for regular files and folders; the others
    // need one below.
    if (entry->d_type == DT_DIR) continue;
    // Links and unknown types are looked at; a link to a folder is a folder, a broken one is kept.
    if (entry->d_type != DT_REG && IsFolder(full)) continue;
    names << full;
  }
  return names;
}

}  // namespace vistrel
