// Vistrel - picture viewer and organiser.
#include "app/browse_page.h"

#include "util/file_io.h"

namespace vistrel {

namespace {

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
    page += QStringLiteral("<img width=100 height=100 src=\"file://") + EscapeAttribute(file) +
            QStringLiteral("\"><BR>") + crlf;
  page += QStringLiteral("</BODY></HTML>") + crlf;
  return page;
}

void WriteBrowsePageFile(const QString& path, const QStringList& files) {
  const QByteArray bytes = BrowsePageText(files).toUtf8();
  WriteFileAtomically(path.toStdString(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace vistrel
