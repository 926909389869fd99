#!/bin/sh
# cmake --install into a temporary prefix gives a complete desktop application: programs,
# desktop entry, MIME package, icons and AppStream metadata, each valid for its checker.
#   install_test.sh BUILD_FOLDER DATADIR METAINFO_ID
set -eu
build=$1
datadir=$2
id=$3
prefix=$(mktemp -d "${TMPDIR:-/tmp}/vistrel-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/$datadir
for f in bin/vistrel bin/vistrel-cli "$datadir/applications/vistrel.desktop" "$datadir/mime/packages/vistrel.xml" \
         "$datadir/metainfo/$id.metainfo.xml" "$datadir/icons/hicolor/scalable/apps/vistrel.svg"; do
  [ -s "$prefix/$f" ] || fail "$f was not installed"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/vistrel.png
  pngcheck "$png" | grep -q "(${size}x${size}," || fail "$png is not a ${size}x${size} PNG"
done

desktop-file-validate "$share/applications/vistrel.desktop" || fail "desktop-file-validate refused the entry"
grep -qx 'Exec=vistrel %F' "$share/applications/vistrel.desktop" || fail "the entry does not start vistrel"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" >/dev/null || fail "appstreamcli refused the metadata"

# A direct install refreshes the prefix's databases, which must then know the program's types.
grep -q ':application/x-vistrel-image-library:\*\.ilib$' "$share/mime/globs2" || fail "the MIME database lacks *.ilib"
grep -q ':application/dicom:\*\.dicom$' "$share/mime/globs2" || fail "the MIME database lacks *.dicom"
grep -q ':application/dicom:\*\.dic$' "$share/mime/globs2" || fail "the MIME database lacks *.dic"
grep -q '^image/jpeg=.*vistrel\.desktop' "$share/applications/mimeinfo.cache" || fail "the desktop database lacks the entry"
echo "install test: complete"
