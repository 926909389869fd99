// Vistrel - picture viewer and organiser.
// Registration in the classes root and on a sandboxed desktop; "Select Unused".
#include <QTest>

#include "support/eventually.h"
#include "platform/desktop_messages.h"
#include "tools/assoc/assoc_fixture.h"
#include "tools/assoc/assoc_messages.h"
#include "util/error.h"

namespace vistrel::assoc {
namespace {

QString Command(const QString& program) { return QLatin1Char('"') + program + QStringLiteral("\" \"%1\""); }

TEST_F(AssocTest, AnExtensionWithAClassGetsTheVerbsOfThatClass) {
  store.setValue(kClassesRoot + QStringLiteral("\\.JPG"), {}, {}, QStringLiteral("jpegfile"));
  store.setValue(kClassesRoot + QStringLiteral("\\.jpe"), {}, {}, QStringLiteral("jpegfile"));
  RegisterAssociations(Context(store), {QStringLiteral(".JPG")});
  EXPECT_EQ(Setting("jpegfile\\Shell\\Open"), "&Open");
  EXPECT_EQ(Setting("jpegfile\\Shell\\Open\\Command"), Command(program));
  EXPECT_EQ(Setting("jpegfile\\Shell\\View"), "&View");
  EXPECT_EQ(Setting("jpegfile\\Shell\\View\\Command"), Command(program));
  EXPECT_EQ(Setting(".JPG"), "jpegfile");  // the extension itself is not changed
  EXPECT_EQ(Setting("VistrelFile"), "");
  // Every extension of the class now opens in the program.
  EXPECT_EQ(ReadVerbCommand(store, QStringLiteral(".JPE"), QStringLiteral("Open")), Command(program));
}

TEST_F(AssocTest, AnExtensionWithoutAClassGetsTheProgramsClass) {
  RegisterAssociations(Context(store), {QStringLiteral(".PCX")});
  EXPECT_EQ(Setting(".PCX"), "VistrelFile");
  EXPECT_EQ(Setting("VistrelFile"), "Vistrel Image");
  EXPECT_EQ(ReadVerbCommand(store, QStringLiteral(".pcx"), QStringLiteral("Open")), Command(program));
  EXPECT_EQ(ReadVerbCommand(store, QStringLiteral(".PCX"), QStringLiteral("View")), Command(program));
  EXPECT_EQ(Setting("VistrelFile\\shell\\open"), "&Open");
  // The layout as written, in the settings root of the sandbox.
  const QString classes = IniSettingsStore::defaultRootFolder() + QStringLiteral("/Software/Classes/");
  for (const char* file : {".PCX.ini", "VistrelFile.ini", "VistrelFile/Shell/Open.ini", "VistrelFile/Shell/Open/Command.ini",
                           "VistrelFile/Shell/View.ini", "VistrelFile/Shell/View/Command.ini"})
    EXPECT_TRUE(QFileInfo(classes + QString::fromLatin1(file)).isFile()) << file;
}

TEST_F(AssocTest, UnusedMeansNoOpenCommandAndNoDefaultApplication) {
  RegisterAssociations(Context(store), {QStringLiteral(".PCX")});
  // Another program is the default for GIF pictures; a class without an Open command does not count.
  WriteFile(MimeAppsList(), ReadFile(MimeAppsList()) + "\n[Default Applications]\nimage/gif=other.desktop;\n");
  store.setValue(kClassesRoot + QStringLiteral("\\.TGA"), {}, {}, QStringLiteral("tgafile"));
  store.setValue(kClassesRoot + QStringLiteral("\\tgafile\\shell\\edit\\command"), {}, {}, QStringLiteral("x"));
  QStringList unused;
  for (const FileType& type : FileTypes())
    if (IsUnused(Context(store), type)) unused << QString::fromUtf8(type.extension.data(), type.extension.size());
  EXPECT_EQ(unused.join(' '), ".411 .BMP .DCM .DIB .DIC .DICOM .EMF .ICO .iLIB .JNG .JPEG .JPG .MNG .PNG .VSMAX .TGA .TIF .TIFF "
                              ".WBMP .SNX .WMF .WEBP .AVIF .HEIC .HEIF .JXL .DNG .CR2 .CR3 .NEF .ARW .RAF .ORF .RW2 .PEF .SRW");
  // Without a desktop only the classes root counts.
  EXPECT_TRUE(IsUnused({&store, nullptr, program}, *FindFileType(QStringLiteral(".gif"))));
}

TEST_F(AssocTest, OkWithNothingCheckedWritesNothingButStillAnnounces) {
  // Folders of an earlier registration exist, so the databases have something to refresh.
  QDir().mkpath(desktop.applicationsFolder());
  QDir().mkpath(desktop.mimeFolder() + QStringLiteral("/packages"));
  const auto before = Snapshot(sandbox.root());
  MemorySettingsStore memory;
  RegisterAssociations(Context(memory), {});
  EXPECT_EQ(memory.writeCount(), 0);
  EXPECT_EQ(Snapshot(sandbox.root()), before);
  EXPECT_EQ(runner->calls.size(), 2);
}

TEST_F(AssocTest, AFailedWriteStopsAtThatPointWithoutAnnouncing) {
  // .PCX takes six writes (its class, the class description, two verbs with their commands);
  // the ninth write is .BMP's Open verb.
  FailingStore failing(8);
  try {
    RegisterAssociations(Context(failing), {QStringLiteral(".PCX"), QStringLiteral(".BMP"), QStringLiteral(".GIF")});
    FAIL() << "the failed write was not reported";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to set data for ''");
  }
  EXPECT_FALSE(ReadVerbCommand(failing.inner, QStringLiteral(".PCX"), QStringLiteral("View")).isEmpty());
  EXPECT_EQ(ReadClassName(failing.inner, QStringLiteral(".BMP")), "VistrelFile");
  EXPECT_TRUE(ReadClassName(failing.inner, QStringLiteral(".GIF")).isEmpty());
  EXPECT_TRUE(runner->calls.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(MimeAppsList()));
}

TEST_F(AssocTest, ADamagedMimeAppsListIsReportedAndKept) {
  const QByteArray damaged = "[Default Applications]\nimage/png=gimp.desktop;\n<<garbage>>\n";
  WriteFile(MimeAppsList(), damaged);
  try {
    RegisterAssociations(Context(store), {QStringLiteral(".PNG")});
    FAIL() << "a damaged list was accepted";
  } catch (const Error& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(msg::kMimeAppsDamaged).arg(MimeAppsList()).arg(3));
  }
  EXPECT_EQ(ReadFile(MimeAppsList()), damaged);
  EXPECT_TRUE(runner->calls.isEmpty());
}

TEST_F(AssocTest, TheDesktopGetsTheEntryPackageIconAndDefaults) {
  RegisterAssociations(Context(store), {QStringLiteral(".JPG"), QStringLiteral(".JPEG"), QStringLiteral(".iLIB")});
  const QByteArray entry = ReadFile(DataFile(QStringLiteral("applications/vistrel.desktop")));
  EXPECT_EQ(entry, QByteArray::fromStdString(DesktopEntryText(program.toStdString())));
  // This sandbox has no system MIME database: the package defines all of the program's types.
  EXPECT_EQ(ReadFile(DataFile(QStringLiteral("mime/packages/vistrel.xml"))),
            QByteArray::fromStdString(MimePackageXml(OwnMimeTypes())));
  EXPECT_TRUE(ReadFile(DataFile(QStringLiteral("icons/hicolor/scalable/apps/vistrel.svg"))).contains("<svg"));
  EXPECT_EQ(ReadFile(MimeAppsList()),
            "[Default Applications]\nimage/jpeg=vistrel.desktop;\napplication/x-vistrel-image-library=vistrel.desktop;\n\n"
            "[Added Associations]\nimage/jpeg=vistrel.desktop;\napplication/x-vistrel-image-library=vistrel.desktop;\n");
  EXPECT_EQ(runner->calls.size(), 2);
}

TEST_F(AssocTest, TypesTheSystemKnowsAreLeftOutOfThePackage) {
  WriteFile(sandbox.path("usr/share/mime/globs2"), "50:application/dicom:*.dicom\n50:image/x-411:*.411\n");
  RegisterAssociations(Context(store), {QStringLiteral(".DICOM")});
  const QByteArray package = ReadFile(DataFile(QStringLiteral("mime/packages/vistrel.xml")));
  EXPECT_FALSE(package.contains("*.dicom"));
  EXPECT_FALSE(package.contains("*.411"));
  EXPECT_TRUE(package.contains("<glob pattern=\"*.ilib\"/>"));
}

// With the real tools and the system's MIME database.
class AssocDesktopTest : public AssocTest {
 protected:
  AssocDesktopTest() : AssocTest({QStringLiteral("/usr/share")}) {}
  DesktopIntegration real_desktop{XdgFolders::FromEnvironment(), std::make_shared<QProcessRunner>()};
  AssocContext RealContext() { return {&store, &real_desktop, program}; }
  // An empty file of the given name in the sandbox.
  QString File(const QString& name) {
    const QString path = sandbox.path(name);
    WriteFile(path, "");
    return path;
  }
};

TEST_F(AssocDesktopTest, TheTableNamesTheSystemsMimeTypes) {
  if (!HaveTool("xdg-mime")) GTEST_SKIP() << "xdg-utils is not installed";
  for (const FileType& type : FileTypes()) {
    const QString extension = QString::fromUtf8(type.extension.data(), type.extension.size()).toLower();
    bool own = false;
    for (const OwnMimeType& o : OwnMimeTypes()) own = own || ("*" + extension).toStdString() == o.glob;
    if (own) continue;  // the package supplies these below
    EXPECT_EQ(RunTool("xdg-mime", {"query", "filetype", File("x" + extension)}).out.toStdString(), type.mime_type)
        << type.extension;
  }
}

TEST_F(AssocDesktopTest, TheDesktopOpensTheTypesInTheProgram) {
  if (!HaveTool("xdg-mime") || !HaveTool("update-mime-database")) GTEST_SKIP() << "xdg-utils or shared-mime-info missing";
  RegisterAssociations(RealContext(), {QStringLiteral(".JPG"), QStringLiteral(".iLIB"), QStringLiteral(".DICOM")});
  EXPECT_EQ(RunTool("xdg-mime", {"query", "default", "image/jpeg"}).out, "vistrel.desktop");
  EXPECT_EQ(RunTool("xdg-mime", {"query", "default", "application/x-vistrel-image-library"}).out, "vistrel.desktop");
  // The program's own types and the ".dicom" spelling are known once the package is in.
  const struct {
    const char* name;
    const char* type;
  } files[] = {{"a.iLib", "application/x-vistrel-image-library"}, {"b.VSMAX", "application/x-vistrel-matrix"},
               {"c.snx", "application/x-scenovar-set"},           {"d.411", "image/x-411"},
               {"e.dicom", "application/dicom"},                  {"f.SRW", "image/x-samsung-srw"}};
  for (const auto& f : files)
    EXPECT_EQ(RunTool("xdg-mime", {"query", "filetype", File(QString::fromLatin1(f.name))}).out, f.type) << f.name;
  if (HaveTool("desktop-file-validate")) {
    EXPECT_EQ(RunTool("desktop-file-validate", {DataFile(QStringLiteral("applications/vistrel.desktop"))}).status, 0);
  }
  // GLib reads the same list the same way.
  if (HaveTool("gio")) {
    const QString answer = RunTool("gio", {"mime", "image/jpeg"}).out;
    EXPECT_TRUE(answer.section('\n', 0, 0).contains("vistrel.desktop")) << answer.toStdString();
  }
}

TEST_F(AssocDesktopTest, TheExecLineSurvivesAwkwardProgramNames) {
  if (!HaveTool("gio")) GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
  // A stand-in program that writes its arguments, in a folder whose name needs every escape.
  // (Not "%": GLib looks for the program under the name with "%%" still doubled and refuses the
  // entry, although the format asks for the doubling and GLib undoes it when it starts one.)
  const QString folder = sandbox.path(QStringLiteral("odd \"$HOME\" `x` back\\slash it's (1); a&b"));
  const QString fake = folder + QStringLiteral("/my viewer");
  const QString out = sandbox.path(QStringLiteral("arguments.txt"));
  WriteFile(fake, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$VISTREL_TEST_OUT.part\"\n"
                  "mv \"$VISTREL_TEST_OUT.part\" \"$VISTREL_TEST_OUT\"\n");
  QFile::setPermissions(fake, QFile::permissions(fake) | QFileDevice::ExeOwner);
  qputenv("VISTREL_TEST_OUT", out.toLocal8Bit());
  const QString entry = DataFile(QStringLiteral("applications/vistrel.desktop"));
  WriteFile(entry, QByteArray::fromStdString(DesktopEntryText(fake.toStdString())));
  if (HaveTool("desktop-file-validate")) {
    EXPECT_EQ(RunTool("desktop-file-validate", {entry}).status, 0);
  }
  const QString picture = File(QStringLiteral("a picture.jpg"));
  EXPECT_EQ(RunTool("gio", {"launch", entry, picture}).status, 0);
  ASSERT_EVENTUALLY(QFileInfo::exists(out), 10000);
  EXPECT_EQ(QString::fromUtf8(ReadFile(out)), picture + QLatin1Char('\n'));
  qunsetenv("VISTREL_TEST_OUT");
}

}  // namespace
}  // namespace vistrel::assoc
