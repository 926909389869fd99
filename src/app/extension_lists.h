// Vistrel - picture viewer and organiser.
// The extension list texts of the viewer and the two ways they are tested.
#pragma once

#include <QString>
#include <QStringList>

#include "formats/foreign/foreign_formats.h"

namespace vistrel {

// The extensions a folder scan, the open dialog and drops admit.
// The formats of outside libraries follow the original ones.
inline const QString kKnownExtensions =
    QStringLiteral(" .GIF .BMP .JPG .JPEG .WMF .EMF .ICO .PNG .PCX .DIB .JNG .MNG .TIF .TIFF .WBMP .411 .DXF .ILIB .VSMAX .DICOM .DCM .DIC") +
    QString::fromStdString(ForeignExtensionList());
// Extensions whose pictures cannot be saved back.
inline const QString kNoSaveExtensions = QStringLiteral(
    " .WMF .ICO .EMF .MNG .JNG .DXF .PGM .WMV .WMA .ASF .ASX .MP3 .WAV .AVI .MPG .MPEG .ILIB .VSMAX .DICOM .DCM .DIC");
// Extensions the list manager admits from drops.
inline const QString kListDropExtensions =
    QStringLiteral(" .GIF .BMP .JPG .JPEG .WMF .EMF .ICO .PNG .PCX .DIB .JNG .MNG .TIF .TIFF .WBMP .411 .DXF") +
    QString::fromStdString(ForeignExtensionList());
// Extensions that go into a wallpaper set.
inline const QString kWallpaperSetExtensions = QStringLiteral(" .JPG .JPEG .BMP .GIF .PNG .WMF .EMF .ICO");

// The extension of a file name with its dot, upper-cased ("" when none).
QString UpperExtension(const QString& path);

// True when the upper-cased extension equals one entry of the list (split at blanks).
bool ExtensionIsListed(const QString& path, const QString& list);

// True when the upper-cased extension occurs anywhere in the list text, so partial extensions
// such as ".JP" pass too. A name without an extension never passes.
bool ExtensionOccursIn(const QString& path, const QString& list);

// "All Known File Formats|*.GIF;*.BMP;...;*.DICOM;*.DCM;*.DIC"
QString OpenDialogFilter();

// Splits at a separator: an empty text leaves `parts` alone; otherwise parts are replaced,
// empty parts kept except a trailing one.
void SplitText(const QString& text, QChar separator, QStringList& parts);

}  // namespace vistrel
