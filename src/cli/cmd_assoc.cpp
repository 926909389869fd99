// Vistrel - picture viewer and organiser.
// vistrel-cli assoc: the file associations of the dialog, without a window.
#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <exception>
#include <memory>

#include "cli/commands.h"
#include "platform/desktop_integration.h"
#include "platform/settings_store.h"
#include "tools/assoc/assoc_tools.h"

namespace vistrel::cli {

namespace {

// Lists the known file types, prints the unused ones, or registers types for a viewer program,
// according to the first argument. All three work through one context that holds the settings
// store and the desktop object by address, so both must outlive it. Listing leaves the context's
// program empty. Registering parses the whole command line, then finds the program, and only then
// calls RegisterAssociations, so a bad argument ends the command before anything is registered.
int Usage() {
  std::fprintf(stderr,
               "usage: vistrel-cli assoc list\n"
               "       vistrel-cli assoc unused\n"
               "       vistrel-cli assoc register [--program PATH] [EXT...]\n");
  return kExitUsage;
}

// "jpg" and ".JPG" name the same row.
QString WithDot(const QString& extension) {
  return extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension;
}

// The length is passed along because a string_view need not end in a null.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The viewer that registered types start: PATH, else "vistrel" beside this program or on the
// search path. Empty when there is none.
QString ViewerProgram(const QString& given) {
  if (!given.isEmpty()) {
    const QFileInfo info(given);
    // A program named by the user is accepted or refused here; there is no fallback to the search.
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
  }
  // Given a folder list, findExecutable looks only there; the second call, without one, searches
  // PATH.
  QString found = QStandardPaths::findExecutable(QStringLiteral("vistrel"), {QCoreApplication::applicationDirPath()});
  if (found.isEmpty()) found = QStandardPaths::findExecutable(QStringLiteral("vistrel"));
  return found.isEmpty() ? QString() : QFileInfo(found).absoluteFilePath();
}

}  // namespace

int RunAssoc(const Args& args) {
  if (args.empty()) return Usage();
  IniSettingsStore store(IniSettingsStore::defaultRootFolder());
  const DesktopIntegration desktop(XdgFolders::FromEnvironment(), std::make_shared<QProcessRunner>());
  assoc::AssocContext context{&store, &desktop, {}};

  if (args[0] == "list" || args[0] == "unused") {
    if (args.size() != 1) return Usage();
    for (const assoc::FileType& type : assoc::FileTypes()) {
      const QString extension = Text(type.extension);
      const bool unused = assoc::IsUnused(context, type);
      if (args[0] == "unused") {
        if (unused) std::printf("%s\n", extension.toUtf8().constData());
        continue;
      }
      // The temporary strings live until the end of this statement, so their pointers stay valid
      // through printf.
      std::printf("%s\t%s\t%s\t%s\t%s\n", extension.toUtf8().constData(), std::string(type.mime_type).c_str(),
                  assoc::ReadClassName(store, extension).toUtf8().constData(),
                  assoc::ReadVerbCommand(store, extension, QStringLiteral("Open")).toUtf8().constData(),
                  unused ? "unused" : "used");
    }
    return kExitSuccess;
  }
  if (args[0] != "register") return Usage();

  QString program;
  QStringList extensions;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--program") {
      if (++i >= args.size()) return Usage();
      program = QString::fromStdString(args[i]);
      // ViewerProgram reads an empty string as "not given", so an empty PATH has to be refused
      // here.
      if (program.isEmpty()) return Usage();
    } else if (const assoc::FileType* type = assoc::FindFileType(WithDot(QString::fromStdString(args[i])))) {
      // The table's own spelling is passed on, not the one typed.
      extensions << Text(type->extension);
    } else {
      PrintError("assoc", "'" + args[i] + "' is none of the file types of the associations (see 'assoc list')");
      return kExitUsage;
    }
  }
  context.program = ViewerProgram(program);
  if (context.program.isEmpty()) {
    // program still holds what was typed: empty means the search found nothing, otherwise the
    // named file was refused.
    PrintError("assoc", program.isEmpty() ? "the viewer 'vistrel' was not found; name it with --program PATH"
                                          : "'" + program.toStdString() + "' is not an executable file");
    return kExitUsage;
  }
  try {
    assoc::RegisterAssociations(context, extensions);
  } catch (const std::exception& e) {
    PrintError("assoc", e.what());
    return kExitFailed;
  }
  return kExitSuccess;
}

}  // namespace vistrel::cli
