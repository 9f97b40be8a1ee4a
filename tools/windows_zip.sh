#!/bin/sh
# Packs the Windows release: kovisk.exe, the man page as text and the README, with Windows
# line ends, into BUILD_DIR/kovisk-VERSION-windows-x86_64.zip.
#
#   tools/windows_zip.sh BUILD_DIR
set -eu

if [ "$#" -ne 1 ]; then
  echo "usage: tools/windows_zip.sh BUILD_DIR" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(kovisk VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
zip_file="$build_dir/kovisk-$version-windows-x86_64.zip"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
x86_64-w64-mingw32-strip -o "$stage/kovisk.exe" "$build_dir/kovisk.exe"
MANWIDTH=80 man -E ascii -l "$source_dir/docs/kovisk.1" 2>/dev/null | col -bx |
  sed 's/$/\r/' >"$stage/kovisk.txt"
sed 's/$/\r/' "$source_dir/README.md" >"$stage/README.txt"
test -s "$stage/kovisk.txt"

# The same sources give the same zip: fixed times, no extra attributes.
stamp=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 0)}
touch -d "@$stamp" "$stage/kovisk.exe" "$stage/kovisk.txt" "$stage/README.txt"
rm -f "$zip_file"
(cd "$stage" && zip -q -X "$zip_file" kovisk.exe kovisk.txt README.txt)
echo "$zip_file"
