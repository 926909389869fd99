// Vistrel - picture viewer and organiser.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/commands.h"
#include "tools/thumbs/make_thumbnails.h"

namespace vistrel::cli {

namespace {

// Reads the options into a TOptRec and the run settings, checks them singly and then as a whole,
// and passes them to MakeThumbnails. The observer prints each outcome as it is reported, successes
// on standard output and the rest on standard error. The exit status comes from the result's count
// and not from the observer.
int Usage() {
  std::fprintf(stderr,
               "usage: vistrel-cli thumbs --out DIR [--prefix P] [--style 0..11] [--type jpg|gif|bmp] [--width W]\n"
               "                          [--height H] [--exact] [--color 0xBBGGRR] [--threads N] FILES...\n");
  return kExitUsage;
}

// Takes the whole text or fails: "12px" stops at the p, and a number too large for int fails
// through ec. After a partial match value may already be overwritten, so callers must not use it
// when this returns false.
bool ParseInt(const std::string& text, int& value, int base = 10) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // from_chars knows no 0x prefix, so it is stepped over: "0xFF" is read as FF, which is 255. A
  // bare "0x" is left alone and fails at the x.
  if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) begin += 2;
  const auto [ptr, ec] = std::from_chars(begin, end, value, base);
  return ec == std::errc() && ptr == end && begin != end;
}

// Prints each file's outcome as it is written: one line per file.
class PrintingObserver : public thumbs::ThumbRunObserver {
 public:
  void fileDone(const thumbs::ThumbOutcome& o, const Bitmap&) override {
    using Kind = thumbs::ThumbOutcome::Kind;
    switch (o.kind) {
      case Kind::Written: std::printf("written %s\n", o.output.c_str()); break;
      case Kind::Replaced: std::printf("replaced %s\n", o.output.c_str()); break;
      // Here detail is printed as the name of an input; in the two cases below it is the message.
      case Kind::ReplacedEarlier:
        std::printf("replaced %s (the thumbnail of %s)\n", o.output.c_str(), o.detail.c_str());
        break;
      case Kind::Skipped: PrintError(o.input, o.detail + "; skipped"); break;
      case Kind::Failed: PrintError(o.output, o.detail); break;
    }
    // Lets a program reading through a pipe see each line at once instead of when the buffer
    // fills.
    std::fflush(stdout);
  }
};

}  // namespace

// Writes one decorated thumbnail per file, as the thumbnail dialog's run does.
int RunThumbs(const Args& args) {
  thumbs::TOptRec options;
  thumbs::RunSettings settings;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves the loop's own index past the value, so the value is not read again as an option or a
    // file.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string text;
    if (a == "--exact") {
      options.Proportional = false;
    } else if (a == "--out") {
      if (!value(options.OutDir) || options.OutDir.empty()) return Usage();
    } else if (a == "--prefix") {
      if (!value(options.Prefix)) return Usage();
    } else if (a == "--style") {
      if (!value(text) || !ParseInt(text, options.Style) || options.Style < 0 || options.Style >= thumbs::kStyleCount)
        return Usage();
    } else if (a == "--type") {
      if (!value(text)) return Usage();
      // Drops the default first, so that an unknown type name is refused instead of leaving the
      // earlier choice in force.
      options.OutType = -1;
      for (int t = 0; t < thumbs::kOutputTypeCount; ++t)
        if (text == thumbs::kOutputTypes[static_cast<std::size_t>(t)].name) options.OutType = t;
      if (options.OutType < 0) return Usage();
    } else if (a == "--width" || a == "--height") {
      int& side = a == "--width" ? options.Width : options.Height;
      if (!value(text) || !ParseInt(text, side) || side < 1) return Usage();
    } else if (a == "--color") {
      int color = 0;
      // The upper bound keeps the colour to three bytes; 0x0000FF is 255, red alone in this order.
      if (!value(text) || !ParseInt(text, color, 16) || color < 0 || color > 0xFFFFFF) return Usage();
      options.EffectColor = static_cast<std::uint32_t>(color);
    } else if (a == "--threads") {
      if (!value(text) || !ParseInt(text, settings.threads) || settings.threads < 0) return Usage();
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "vistrel-cli: thumbs: unknown option '%s'\n", a.c_str());
      return Usage();
    } else {
      options.Files.push_back(a);
    }
  }
  if (options.OutDir.empty() || options.Files.empty()) return Usage();
  if (const auto problem = thumbs::OptionsProblem(options)) {
    PrintError("thumbs", *problem);
    return kExitUsage;
  }
  // Carries the global options, such as --no-auto-rotate, into the run.
  settings.decode = CommandDecodeOptions();
  PrintingObserver observer;
  const thumbs::ThumbRunResult result = thumbs::MakeThumbnails(options, observer, settings);
  // Three files with two thumbnails written give 1.
  return result.written() == options.Files.size() ? 0 : 1;
}

}  // namespace vistrel::cli
