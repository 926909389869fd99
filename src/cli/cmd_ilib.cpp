// Vistrel - picture viewer and organiser.
// vistrel-cli ilib: create, list, extract and change image libraries.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "archive/zlb/zlb_archive.h"
#include "cli/commands.h"

namespace vistrel::cli {

namespace {

// Runs one sub-command on an image library, chosen from a table that pairs each name with its
// argument limits, its function and whether it may be repeated. RunIlib finds the row, moves
// --level into the archive object, checks the argument count and calls the function in a loop. The
// functions open or create the library themselves, so a repeated call opens it afresh. They index
// args without checking its size and rely on the table's limits. ArchiveChangedError has to pass
// through them for the loop to see it.
struct Subcommand {
  const char* name;
  const char* usage;
  const char* help;
  std::size_t min_args;  // after the sub-command's name
  std::size_t max_args;  // SIZE_MAX: any number
  int (*run)(const Args& args, TZLBArchive& zlb);
  // An operation that met a library replaced by another program since it was opened runs again
  // on the library as it is now (changes are by name or append, so they mean the same there).
  bool retry_when_changed;
};

// How many times an operation is tried on a library that other programs keep changing.
constexpr int kChangeAttempts = 5;

bool ParseIndex(const std::string& text, int& index) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // *end must be the terminator, so "12" gives 12 and "12x" is refused. The upper bound keeps the
  // cast to int from overflowing.
  if (text.empty() || *end != '\0' || value < 0 || value > 0x7FFFFFFF) return false;
  index = static_cast<int>(value);
  return true;
}

// Files that AddFiles skipped or found twice are reported; a skipped file fails the command.
// The notices wait until the library was written, so an attempt made again says them once.
int AddAll(TZLBArchive& zlb, std::vector<std::string> files) {
  int status = kExitSuccess;
  std::vector<std::string> notices;
  zlb.OnErrorLogged = [&](const std::string& message) {
    notices.push_back(message);
    // rfind at position 0 tests for a prefix. Other messages are printed too but leave the status
    // alone.
    if (message.rfind("Unable to open file", 0) == 0) status = kExitFailed;
  };
  const auto say = [&] {
    for (const std::string& message : notices) std::fprintf(stderr, "vistrel-cli: %s\n", message.c_str());
  };
  try {
    zlb.AddFiles(files);
  } catch (const ArchiveChangedError&) {
    // Passed on without printing the notices; a repeated attempt collects its own.
    throw;
  } catch (const std::exception&) {
    // No attempt follows other failures, so the notices are printed now or lost.
    say();
    throw;
  }
  say();
  return status;
}

int RunCreate(const Args& args, TZLBArchive& zlb) {
  zlb.CreateArchive(args[0]);
  return AddAll(zlb, Args(args.begin() + 1, args.end()));
}

int RunAdd(const Args& args, TZLBArchive& zlb) {
  zlb.OpenArchive(args[0]);
  return AddAll(zlb, Args(args.begin() + 1, args.end()));
}

int RunList(const Args& args, TZLBArchive& zlb) {
  zlb.OpenArchive(args[0]);
  for (int i = 0; i < zlb.FileCount(); ++i) {
    const TZLBEntry e = zlb.GetEntry(i);
    // The CRC-32 is padded to eight digits: 0x1A2B is printed as 00001A2B.
    std::printf("%d\t%s\t%" PRIu32 "\t%" PRIu32 "\t%s\t%08" PRIX32 "\n", i, (e.Path + e.Name).c_str(), e.Size, e.StoredSize,
                e.Stored ? "stored" : "compressed", e.Crc);
  }
  return kExitSuccess;
}

int RunExtract(const Args& args, TZLBArchive& zlb) {
  zlb.OpenArchive(args[0]);
  // Set before the branch, so that it applies to a single entry and to the whole library.
  zlb.CheckCRC = true;
  if (args.size() == 3) {
    int index = 0;
    // Only the form of the number is checked here; whether the library has such an entry is left
    // to ExtractFile.
    if (!ParseIndex(args[2], index)) {
      PrintError(args[2], "not an entry index");
      return kExitUsage;
    }
    // Unlike the library's ExtractFile default, a missing folder is created as for ExtractAll.
    zlb.ExtractWithPath = true;
    zlb.ExtractFile(args[1], index);
  } else {
    zlb.ExtractAll(args[1]);
  }
  return kExitSuccess;
}

int RunUpdate(const Args& args, TZLBArchive& zlb) {
  zlb.OpenArchive(args[0]);
  // The whole file is read first, so a read error ends the command before the update begins.
  std::vector<std::uint8_t> bytes;
  {
    std::FILE* f = std::fopen(args[2].c_str(), "rb");
    if (!f) {
      PrintError(args[2], "Unable to open file (" + args[2] + ")");
      return kExitFailed;
    }
    std::uint8_t block[65536];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + n);
    // Asked before fclose, since the stream cannot be used afterwards. It tells a read error from
    // the end of the file, as fread returns 0 for both.
    const bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) {
      PrintError(args[2], "Unable to open file (" + args[2] + ")");
      return kExitFailed;
    }
  }
  zlb.UpdateFromStream(args[1], bytes);
  return kExitSuccess;
}

int RunDelete(const Args& args, TZLBArchive& zlb) {
  zlb.OpenArchive(args[0]);
  // A list of its own, because DeleteFiles works on it: names still there afterwards are reported
  // as not found and make the result 1.
  std::vector<std::string> names(args.begin() + 1, args.end());
  zlb.DeleteFiles(names);
  for (const std::string& name : names) PrintError(name, "File not found in archive");
  return names.empty() ? 0 : 1;
}

// The limits count the arguments after the sub-command's name: extract takes 2 or 3, LIB and DIR
// with INDEX optional. Each minimum is at least 1, so args[0], the library, exists in each
// function and in RunIlib's error lines.
const Subcommand kSubcommands[] = {
    {"create", "ilib create OUT.iLib FILES...", "Creates a new library (OUT must not exist) holding FILES in order.", 1,
     SIZE_MAX, RunCreate, false},
    {"list", "ilib list LIB",
     "Prints one line per entry: index, name, size, stored size, stored|compressed, CRC-32 (8 hex digits), tab-separated.",
     1, 1, RunList, false},
    {"extract", "ilib extract LIB DIR [INDEX]",
     "Extracts every entry, or the entry INDEX (0-based), into DIR, checking each CRC-32.", 2, 3, RunExtract,
     true},
    {"add", "ilib add LIB FILES...", "Appends FILES to the library; a name already present is added again, with a warning.",
     2, SIZE_MAX, RunAdd, true},
    {"update", "ilib update LIB NAME FILE", "Replaces the bytes of the first entry called NAME with the content of FILE.", 3,
     3, RunUpdate, true},
    {"delete", "ilib delete LIB NAMES...", "Removes the first entry of each NAME.", 2, SIZE_MAX, RunDelete, true},
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage:\n");
  for (const Subcommand& s : kSubcommands) std::fprintf(out, "  vistrel-cli %s\n", s.usage);
  std::fprintf(out, "options: --level none|fastest|default|maximum (compression of changes; default maximum)\n");
}

bool ParseLevel(const std::string& text, TFileCompressionLevel& level) {
  static const std::pair<const char*, TFileCompressionLevel> kLevels[] = {{"none", TFileCompressionLevel::fcNone},
                                                                         {"fastest", TFileCompressionLevel::fcFastest},
                                                                         {"default", TFileCompressionLevel::fcDefault},
                                                                         {"maximum", TFileCompressionLevel::fcMaximum}};
  for (const auto& [name, value] : kLevels)
    if (text == name) {
      level = value;
      return true;
    }
  return false;
}

}  // namespace

int RunIlib(const Args& all_args) {
  if (all_args.empty()) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const std::string& name = all_args[0];
  const Subcommand* sub = nullptr;
  for (const Subcommand& s : kSubcommands)
    if (name == s.name) sub = &s;
  if (!sub) {
    std::fprintf(stderr, "vistrel-cli: ilib: unknown sub-command '%s'\n", name.c_str());
    PrintUsage(stderr);
    return kExitUsage;
  }
  Args args;
  // Made once and used for each attempt, so the chosen level carries over.
  TZLBArchive zlb;
  zlb.CompressionLevel = TFileCompressionLevel::fcMaximum;
  for (std::size_t i = 1; i < all_args.size(); ++i) {
    // Taken wherever it stands after the sub-command, so it does not count towards the limits
    // below. When it is repeated, the last one wins.
    if (all_args[i] == "--level" && i + 1 < all_args.size()) {
      if (!ParseLevel(all_args[++i], zlb.CompressionLevel)) {
        std::fprintf(stderr, "vistrel-cli: ilib: unknown level '%s'\n", all_args[i].c_str());
        return kExitUsage;
      }
    } else {
      args.push_back(all_args[i]);
    }
  }
  if (args.size() < sub->min_args || args.size() > sub->max_args) {
    std::fprintf(stderr, "usage: vistrel-cli %s\n%s\n", sub->usage, sub->help);
    return kExitUsage;
  }
  for (int attempt = 1;; ++attempt) {
    try {
      return sub->run(args, zlb);
    } catch (const ArchiveChangedError& e) {
      // With kChangeAttempts at 5, attempts 1 to 4 may go round again and a fifth failure is
      // reported. create and list give up at the first.
      if (sub->retry_when_changed && attempt < kChangeAttempts) continue;
      PrintError(args[0], e.what());
      return kExitFailed;
    } catch (const std::exception& e) {
      PrintError(args[0], e.what());
      return kExitFailed;
    }
  }
}

}  // namespace vistrel::cli
