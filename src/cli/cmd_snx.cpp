// Vistrel - picture viewer and organiser.
// vistrel-cli snx: create, list and extract exportable sets.
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <sys/stat.h>

#include "archive/snx/dos_time.h"
#include "archive/snx/expand_list.h"
#include "archive/snx/shc_archive.h"
#include "cli/commands.h"

namespace vistrel::cli {

namespace {

// Picks a subcommand by its name and argument count, and each one drives a TSHCArchive of its own.
// Creating and extracting install an error callback before the archive call and turn its result
// into the exit status; listing prints one row per member. Exceptions end in RunSnx, which reports
// them and returns kExitFailed.
int Usage() {
  std::fprintf(stderr,
               "usage: vistrel-cli snx create OUT.snx [FILES...]\n"
               "       vistrel-cli snx list SET\n"
               "       vistrel-cli snx extract SET DIR\n");
  return kExitUsage;
}

// Errors go to standard error naming the file they concern.
void ReportErrors(TSHCArchive& set, const std::string& fallback) {
  // The set is captured by reference, so it must stay where it is while the callback is in use;
  // fallback is copied and has no such tie.
  set.OnError = [&set, fallback](int, const std::string& text) {
    PrintError(set.ErrorFile().empty() ? fallback : set.ErrorFile(), text);
  };
}

int Create(const Args& args) {
  const std::string out = args[0];
  // Relies on RunSnx passing at least the output name. With nothing after it the list is empty and
  // the check below has nothing to refuse.
  const Args files(args.begin() + 1, args.end());
  // A name that matches no file would silently be left out of the set.
  for (const std::string& item : files) {
    // A fresh probe for each item, so that files found for one name cannot hide that the next
    // matches none.
    snx::ExpandContext probe;
    snx::ExpandFileSpec(item, probe);
    if (probe.files.empty()) {
      PrintError(item, "no such file");
      return kExitFailed;
    }
  }
  TSHCArchive set;
  ReportErrors(set, out);
  return set.Backup(files, out) ? 0 : 1;
}

std::string LocalTimeText(std::int32_t dos_time) {
  const auto t = snx::UnixFromDosTime(dos_time);
  if (!t) return "-";
  std::tm local{};
  localtime_r(&*t, &local);
  // With a four-digit year the text takes 19 characters and its terminator.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

int List(const Args& args) {
  TSHCArchive set;
  struct stat st {};
  if (::stat(args[0].c_str(), &st) != 0) {
    PrintError(args[0], "no such file");
    return kExitFailed;
  }
  for (const TSHCMember& m : set.List(args[0]))
    std::printf("%s\t%" PRIu64 "\t%s\n", m.name.c_str(), m.size, LocalTimeText(m.file_time).c_str());
  return kExitSuccess;
}

int Extract(const Args& args) {
  TSHCArchive set;
  ReportErrors(set, args[0]);
  struct stat st {};
  if (::stat(args[0].c_str(), &st) != 0) {
    PrintError(args[0], "no such file");
    return kExitFailed;
  }
  return set.Restore(args[0], args[1]) ? 0 : 1;
}

}  // namespace

int RunSnx(const Args& args) {
  if (args.empty()) return Usage();
  const std::string& sub = args[0];
  const Args rest(args.begin() + 1, args.end());
  try {
    // A known subcommand with the wrong number of arguments falls through to the usage text, just
    // as an unknown one does.
    if (sub == "create" && !rest.empty()) return Create(rest);
    if (sub == "list" && rest.size() == 1) return List(rest);
    if (sub == "extract" && rest.size() == 2) return Extract(rest);
  } catch (const std::exception& e) {
    PrintError(rest.empty() ? sub : rest[0], e.what());
    return kExitFailed;
  }
  return Usage();
}

}  // namespace vistrel::cli
