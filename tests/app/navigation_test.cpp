// Vistrel - picture viewer and organiser.
#include "app/navigation.h"

#include <gtest/gtest.h>

#include "app/extension_lists.h"

namespace vistrel {
namespace {

TEST(StepCountFor, AltWinsOverShiftAndShiftOverCtrl) {
  EXPECT_EQ(StepCountFor(Qt::NoModifier), 1);
  // Pairs of modifiers are pressed together to pin the precedence: Alt with Shift gives Alt's 3,
  // Shift with Ctrl gives Shift's 5.
  EXPECT_EQ(StepCountFor(Qt::AltModifier | Qt::ShiftModifier), 3);
  EXPECT_EQ(StepCountFor(Qt::ShiftModifier | Qt::ControlModifier), 5);
  EXPECT_EQ(StepCountFor(Qt::ControlModifier), 10);
}

TEST(StepIndexes, WrapToTheLastOrTheFirstEntryNotModular) {
  // Arguments are the index, the step and the number of entries. Going back 10 from 1 passes the
  // front and stops at the last entry, 4; modular arithmetic would give 1.
  EXPECT_EQ(StepBackIndex(1, 10, 5), 4);
  EXPECT_EQ(StepForwardIndex(3, 10, 5), 0);
  EXPECT_EQ(StepForwardIndex(4, 3, 5), 0);
  // 1 + 3 lands exactly on the last entry, so nothing wraps.
  EXPECT_EQ(StepForwardIndex(1, 3, 5), 4);
  EXPECT_EQ(StepBackIndex(0, 1, 1), 0);
  // With no current entry (-1), one step forward reaches the first.
  EXPECT_EQ(StepForwardIndex(-1, 1, 3), 0);
}

TEST(ExtensionLists, ExactEntriesAgainstPieceOfText) {
  EXPECT_TRUE(ExtensionIsListed("/x/a.jpeg", kKnownExtensions));
  EXPECT_FALSE(ExtensionIsListed("/x/a.jp", kKnownExtensions));
  EXPECT_TRUE(ExtensionOccursIn("/x/a.jp", kKnownExtensions));  // a piece of ".JPG"
  EXPECT_FALSE(ExtensionIsListed("/x/a.pgm", kKnownExtensions));
  EXPECT_FALSE(ExtensionIsListed("/x/a.cbz", kKnownExtensions));
  // Empty text occurs in every string, so a name without an extension must be ruled out
  // explicitly.
  EXPECT_FALSE(ExtensionOccursIn("/x/noext", kKnownExtensions));
  EXPECT_FALSE(ExtensionOccursIn("/x/a.txt", kKnownExtensions));
  EXPECT_TRUE(ExtensionOccursIn("/x/drawing.WmF", kNoSaveExtensions));
  EXPECT_TRUE(ExtensionIsListed("/x/photo.WebP", kKnownExtensions));  // formats of outside libraries
  // The drop list is checked separately from the known list, so a new format has to be in both.
  EXPECT_TRUE(ExtensionIsListed("/x/photo.webp", kListDropExtensions));
  EXPECT_TRUE(ExtensionIsListed("/x/IMG_0001.HEIC", kKnownExtensions));
  EXPECT_TRUE(ExtensionIsListed("/x/photo.jxl", kKnownExtensions));
  EXPECT_TRUE(ExtensionIsListed("/x/photo.JXL", kListDropExtensions));
  EXPECT_TRUE(ExtensionIsListed("/x/photo.avif", kKnownExtensions));
  EXPECT_TRUE(ExtensionIsListed("/x/DSC_0001.nef", kKnownExtensions));
  EXPECT_TRUE(ExtensionIsListed("/x/IMG_0001.CR3", kListDropExtensions));
}

TEST(OpenDialogFilter, ListsTheKnownExtensionsThenThoseOfOutsideLibraries) {
  const QString filter = OpenDialogFilter();
  EXPECT_TRUE(filter.startsWith(QStringLiteral("All Known File Formats|*.GIF;*.BMP;*.JPG")));
  EXPECT_TRUE(filter.endsWith(QStringLiteral("*.VSMAX;*.DICOM;*.DCM;*.DIC;*.WEBP;*.AVIF;*.HEIC;*.HEIF;*.JXL;*.DNG;*.CR2;"
                                             "*.CR3;*.NEF;*.ARW;*.RAF;*.ORF;*.RW2;*.PEF;*.SRW")));
  // Pins the number of entries as well; adding or removing an extension changes this count.
  EXPECT_EQ(filter.count(QLatin1Char(';')), 36);
}

TEST(SplitText, EmptyTextLeavesTheListAlone) {
  QStringList parts{QStringLiteral("old")};
  // Empty input returns without clearing, so a caller reusing a list still sees its old entries.
  SplitText(QString(), QLatin1Char(' '), parts);
  EXPECT_EQ(parts, QStringList{QStringLiteral("old")});
  SplitText(QStringLiteral(" a  b "), QLatin1Char(' '), parts);
  // Other text replaces the old entries. The leading and the doubled space each yield an empty
  // part, the trailing one yields none.
  EXPECT_EQ(parts, (QStringList{QString(), QStringLiteral("a"), QString(), QStringLiteral("b")}));
}

}  // namespace
}  // namespace vistrel
