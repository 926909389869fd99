// Vistrel - picture viewer and organiser.
// vistrel-cli assoc: listing, registering and the exit status of usage errors.
#include "tools/assoc/assoc_fixture.h"

namespace vistrel::assoc {
namespace {

// Drives the command-line program as a separate process and checks both its output and what it
// leaves in the sandbox. The tests tell three exit statuses apart: 0 for success, 2 for a usage
// error and 1 for a registration that fails while being carried out.
ToolOutput Cli(const QStringList& arguments) { return RunTool(QStringLiteral(VISTREL_CLI_PATH), arguments); }

TEST_F(AssocTest, CliRegistersAndLists) {
  const ToolOutput before = Cli({"assoc", "unused"});
  ASSERT_EQ(before.status, 0);
  // The last row has no newline after it, so 38 rows give 37.
  EXPECT_EQ(before.out.count('\n'), 37);  // all 38 rows

  // Extensions are accepted with or without the dot and in lower case, though the rows show them
  // as ".PCX".
  EXPECT_EQ(Cli({"assoc", "register", "--program", program, "pcx", ".jpg"}).status, 0);
  EXPECT_EQ(ReadVerbCommand(store, QStringLiteral(".PCX"), QStringLiteral("Open")), CommandLineFor(program));
  EXPECT_TRUE(ReadFile(MimeAppsList()).contains("image/jpeg=vistrel.desktop;"));
  EXPECT_TRUE(QFileInfo::exists(DataFile(QStringLiteral("applications/vistrel.desktop"))));

  const QStringList rows = Cli({"assoc", "list"}).out.split('\n');
  ASSERT_EQ(rows.size(), 38);
  // Tabs separate the columns: 5 characters, a tab, 10 characters and a tab make 17.
  EXPECT_EQ(rows[23].left(17), ".WEBP\timage/webp\t");
  EXPECT_EQ(rows[27].left(15), ".JXL\timage/jxl\t");
  EXPECT_EQ(rows[28].left(22), ".DNG\timage/x-adobe-dng");
  EXPECT_EQ(rows[14], ".PCX\timage/vnd.zbrush.pcx\tVistrelFile\t" + CommandLineFor(program) + "\tused");
  EXPECT_EQ(rows[11], ".JPEG\timage/jpeg\t\t\tused");  // its MIME type now opens in the program
  EXPECT_EQ(rows[1], ".BMP\timage/bmp\t\t\tunused");
  EXPECT_FALSE(Cli({"assoc", "unused"}).out.split('\n').contains(".PCX"));
}

TEST_F(AssocTest, CliUsageErrorsChangeNothing) {
  // The snapshot covers the whole sandbox, so a stray file anywhere in it would show.
  const auto before = Snapshot(sandbox.root());
  // In turn: no subcommand, an unknown one, a surplus argument, an unknown extension, a program
  // that does not exist, and an option without its value.
  for (const QStringList& args : {QStringList{"assoc"}, QStringList{"assoc", "bogus"}, QStringList{"assoc", "list", "x"},
                                  QStringList{"assoc", "register", "--program", program, ".xyz"},
                                  QStringList{"assoc", "register", "--program", sandbox.path("missing"), ".bmp"},
                                  QStringList{"assoc", "register", "--program"}})
    EXPECT_EQ(Cli(args).status, 2) << args.join(' ').toStdString();
  EXPECT_EQ(Snapshot(sandbox.root()), before);
}

TEST_F(AssocTest, CliReportsAFailedRegistration) {
  // The second line has no "=", which makes the registration fail; the file must then keep its
  // exact contents.
  WriteFile(MimeAppsList(), "[Default Applications]\nnot a key\n");
  EXPECT_EQ(Cli({"assoc", "register", "--program", program, "png"}).status, 1);
  EXPECT_EQ(ReadFile(MimeAppsList()), "[Default Applications]\nnot a key\n");
}

}  // namespace
}  // namespace vistrel::assoc
