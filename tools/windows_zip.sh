#!/bin/sh
# Packs the Windows release into BUILD_DIR/kovisk-VERSION-windows-x86_64.zip: kovisk.exe,
# KOVISK.COM (the DOS program of the host's event), the man page as text in its Windows form
# (kovisk.txt), README-windows.txt and LICENSE.txt, the texts with CR LF line ends.
#
#   tools/windows_zip.sh BUILD_DIR
set -eu

if [ "$#" -ne 1 ]; then
  echo "usage: tools/windows_zip.sh BUILD_DIR" >&2
  exit 2
fi
# stop MESSAGE: says why the zip cannot be made, and ends.
stop() {
  echo "tools/windows_zip.sh: $1" >&2
  exit 1
}
# need COMMAND PACKAGE: stops when COMMAND is not installed.
need() {
  command -v "$1" >/dev/null 2>&1 ||
    stop "$1 is not installed; it comes with the Debian package $2 (apt-get install $2)"
}
need x86_64-w64-mingw32-strip mingw-w64
need man man-db
need col bsdextrautils
need zip zip

[ -d "$1" ] || stop "no build directory $1: build kovisk.exe first with 'make windows'"
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$build_dir/kovisk.exe" ] ||
  stop "no $build_dir/kovisk.exe: build it first with 'make windows'"
[ -f "$build_dir/KOVISK.COM" ] ||
  stop "no $build_dir/KOVISK.COM: it is built with bcc (apt-get install bcc bin86 elks-libc), then 'make windows' again"
version=$(sed -n 's/^project(kovisk VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || stop "no version found in $source_dir/CMakeLists.txt"
zip_file="$build_dir/kovisk-$version-windows-x86_64.zip"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# Texts of this system's form with Windows line ends.
crlf() { sed 's/$/\r/'; }

x86_64-w64-mingw32-strip -o "$stage/kovisk.exe" "$build_dir/kovisk.exe" ||
  stop "x86_64-w64-mingw32-strip could not strip $build_dir/kovisk.exe"
cp "$build_dir/KOVISK.COM" "$stage/KOVISK.COM" || stop "could not copy $build_dir/KOVISK.COM"

# The man page with register W at 1 gives its Windows text: Windows examples, and only files
# that are in the zip.
sed "s/@PROJECT_VERSION@/$version/g" "$source_dir/docs/kovisk.1" >"$stage/kovisk.1"
warnings=$(MANROFFOPT=-rW1 MANWIDTH=80 man --warnings -E UTF-8 -l "$stage/kovisk.1" 2>&1 \
  >/dev/null) || stop "man could not render docs/kovisk.1: $warnings"
[ -z "$warnings" ] || stop "docs/kovisk.1 renders with warnings: $warnings"
MANROFFOPT=-rW1 MANWIDTH=80 man -E ascii -l "$stage/kovisk.1" >"$stage/kovisk.man" 2>/dev/null ||
  stop "man could not render docs/kovisk.1"
col -bx <"$stage/kovisk.man" | crlf >"$stage/kovisk.txt" || stop "col could not clean kovisk.txt"
[ -s "$stage/kovisk.txt" ] || stop "docs/kovisk.1 rendered as an empty text"
rm "$stage/kovisk.1" "$stage/kovisk.man"

sed "s/@VERSION@/$version/g" "$source_dir/packaging/README-windows.txt" | crlf \
  >"$stage/README-windows.txt"
crlf <"$source_dir/LICENSE" >"$stage/LICENSE.txt"

# The same sources give the same zip: fixed times, no extra attributes.
stamp=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 0)}
touch -d "@$stamp" "$stage"/*
rm -f "$zip_file"
(cd "$stage" && zip -q -X "$zip_file" kovisk.exe KOVISK.COM kovisk.txt README-windows.txt LICENSE.txt) ||
  stop "zip could not write $zip_file"
echo "$zip_file"
