// Vistrel - picture viewer and organiser.
#include "app/browse_page.h"

#include "platform/native_names.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

// The file name as the link's path: "%", "#" and "?" would end or change the path in a URL, and
// bytes that are not UTF-8 (carried as native_names.h describes) have no other way into it, so
// these become %XX; every other character stays as it is.
QString LinkPath(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    if (u == '%' || u == '#' || u == '?') {
      out += QStringLiteral("%%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0')).toUpper();
    } else if (u >= 0xDC80 && u <= 0xDCFF) {
      out += QStringLiteral("%%1").arg(static_cast<int>(u - 0xDC00), 2, 16, QLatin1Char('0')).toUpper();
    } else {
      out += c;
    }
  }
  return out;
}

QString EscapeAttribute(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '&': out += QStringLiteral("&amp;"); break;
      case '"': out += QStringLiteral("&quot;"); break;
      case '<': out += QStringLiteral("&lt;"); break;
      case '>': out += QStringLiteral("&gt;"); break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

QString BrowsePageText(const QStringList& files) {
  const QString crlf = QStringLiteral("\r\n");
  QString page = QStringLiteral("<HTML><HEAD><TITLE></TITLE></HEAD>") + crlf + QStringLiteral("<BODY>") + crlf +
                 QStringLiteral("<H1 align=\"center\">Browse</h1>") + crlf;
  for (const QString& file : files)
    page += QStringLiteral("<img width=100 height=100 src=\"file://") + EscapeAttribute(LinkPath(file)) +
            QStringLiteral("\"><BR>") + crlf;
  page += QStringLiteral("</BODY></HTML>") + crlf;
  return page;
}

void WriteBrowsePageFile(const QString& path, const QStringList& files) {
  const QByteArray bytes = BrowsePageText(files).toUtf8();
  WriteFileAtomically(NativePath(path), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace vistrel
