#!/usr/bin/env bash
# Runs the Linux kovisk and kovisk.exe (under Wine) on the sample host of both versions and
# checks that each leaves the tree byte for byte as the other does, with the same console
# transcript apart from the line ends. kovisk.exe finds its drive C: four ways: mapped to a
# Windows path, mapped with other letter case, a trailing "\" and started from a subdirectory,
# mapped to a folder of more than 300 characters, and, with no KOVISK_DRIVE_C at all, as the
# Windows drive C: itself.
#
#   tools/check_windows_sample.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
#
# WINEPREFIX, when set, is the Wine prefix to use (its drive C: is changed); otherwise a fresh
# one is made and removed again.
set -euo pipefail

if [ "$#" -ne 2 ]; then
  echo "usage: tools/check_windows_sample.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR" >&2
  exit 2
fi
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
sample_host="$linux/kovisk-sample-host"
epoch=1798031107  # 2026-12-23 13:05:07 UTC

export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all TZ=UTC
work=$(mktemp -d "${TMPDIR:-/tmp}/kovisk-wincheck-XXXXXX")
own_prefix=
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="$work/prefix"
  own_prefix=yes
fi
cleanup() {
  if [ -n "$own_prefix" ]; then wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
wine cmd /c exit 2>/dev/null || true  # makes the prefix
drive_c="$WINEPREFIX/drive_c"

failures=0
# compare NAME LINUX_TREE WINDOWS_TREE LINUX_OUTPUT WINDOWS_OUTPUT
compare() {
  if ! diff -r "$2" "$3" >/dev/null; then
    echo "FAIL $1: the trees differ" >&2
    diff -r "$2" "$3" >&2 || true
    failures=$((failures + 1))
  elif ! diff <(cat "$4") <(tr -d '\r' <"$5") >&2; then
    echo "FAIL $1: the console transcripts differ" >&2
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}

for version in 15 16; do
  tree="$work/linux$version"
  "$sample_host" build "$tree" --version "$version" --date 12-23-2026 >/dev/null
  (cd "$tree" && env -i GTPATH='C:\GT' KOVISK_DRIVE_C="$tree" SOURCE_DATE_EPOCH=$epoch TZ=UTC \
    "$linux/kovisk" </dev/null >"$work/linux$version.out" 2>&1)
  if ! grep -q '(Msg # 12)' "$work/linux$version.out"; then
    echo "the Linux run of version $version answered no requests:" >&2
    cat "$work/linux$version.out" >&2
    exit 1
  fi

  # Drive C: mapped to a Windows path.
  dir="kovisk-check-$version"
  rm -rf "${drive_c:?}/$dir"
  "$sample_host" build "$drive_c/$dir" --version "$version" --date 12-23-2026 >/dev/null
  (cd "$drive_c/$dir" && GTPATH='C:\GT' KOVISK_DRIVE_C="C:\\$dir" SOURCE_DATE_EPOCH=$epoch \
    wine "$windows/kovisk.exe" </dev/null >"$work/win$version.out" 2>&1)
  compare "version $version, drive mapped to C:\\$dir" "$tree" "$drive_c/$dir" \
    "$work/linux$version.out" "$work/win$version.out"

  # The same, in capitals with a trailing "\", started from the netmail directory.
  rm -rf "${drive_c:?}/$dir"
  "$sample_host" build "$drive_c/$dir" --version "$version" --date 12-23-2026 >/dev/null
  upper=$(echo "$dir" | tr '[:lower:]' '[:upper:]')
  (cd "$drive_c/$dir/GT/NETMAIL" && GTPATH='C:\GT' KOVISK_DRIVE_C="c:\\$upper\\" \
    SOURCE_DATE_EPOCH=$epoch wine "$windows/kovisk.exe" </dev/null >"$work/win$version.out" 2>&1)
  compare "version $version, drive mapped to c:\\$upper\\ from a subdirectory" "$tree" \
    "$drive_c/$dir" "$work/linux$version.out" "$work/win$version.out"
  rm -rf "${drive_c:?}/$dir"
done

# Drive C: mapped to a folder of more than 300 characters, past what Windows takes without the
# long form of a path. Started outside it (Wine starts no program in so long a working
# directory), so the current drive is that of GTPATH.
long_dir="kovisk-check-long"
while [ ${#long_dir} -lt 300 ]; do long_dir="$long_dir/a-folder-name-of-forty-characters-each-x"; done
rm -rf "${drive_c:?}/kovisk-check-long"
"$sample_host" build "$drive_c/$long_dir" --version 16 --date 12-23-2026 >/dev/null
(cd "$drive_c" && GTPATH='C:\GT' KOVISK_DRIVE_C="C:\\${long_dir//\//\\}" \
  SOURCE_DATE_EPOCH=$epoch wine "$windows/kovisk.exe" </dev/null >"$work/long.out" 2>&1)
compare "version 16, drive mapped to a folder of ${#long_dir} characters" "$work/linux16" \
  "$drive_c/$long_dir" "$work/linux16.out" "$work/long.out"
rm -rf "${drive_c:?}/kovisk-check-long"

# No KOVISK_DRIVE_C: "C:\GT" is the Windows drive C: itself.
"$sample_host" build "$work/own" --version 16 --date 12-23-2026 >/dev/null
rm -rf "${drive_c:?}/GT" "${drive_c:?}/MAILOUT"
cp -r "$work/own/GT" "$work/own/MAILOUT" "$drive_c/"
(cd "$drive_c" && GTPATH='C:\GT' SOURCE_DATE_EPOCH=$epoch \
  wine "$windows/kovisk.exe" </dev/null >"$work/own.out" 2>&1)
mkdir "$work/own-after"
mv "$drive_c/GT" "$drive_c/MAILOUT" "$work/own-after/"
rm -rf "$work/linux16-tree" && mkdir "$work/linux16-tree"
cp -r "$work/linux16/GT" "$work/linux16/MAILOUT" "$work/linux16-tree/"
compare "version 16, drive C: unmapped" "$work/linux16-tree" "$work/own-after" \
  "$work/linux16.out" "$work/own.out"

if [ "$failures" -ne 0 ]; then
  echo "$failures Windows sample host check(s) failed" >&2
  exit 1
fi
echo "kovisk.exe leaves the sample hosts byte for byte as the Linux build does"
