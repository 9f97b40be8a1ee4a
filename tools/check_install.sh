#!/usr/bin/env bash
# Installs the build into a temporary prefix, runs the installed programs and renders their
# man pages; fails on any warning of a man page. The lintian override goes only where the
# Debian package puts it, under /usr. The installed scheduling examples name the installed
# kovisk, and the installed units verify; a stripped install has no .comment section.
#
#   tools/check_install.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test "$("$prefix/bin/kovisk" --version | head -n 1)" = "kovisk $version"
"$prefix/bin/kovisk" --help | grep -q KOVISK_DRIVE_X
"$prefix/bin/kovisk-sample-host" build "$prefix/try/c" >/dev/null
test -f "$prefix/try/c/GT/NETMAIL/MESSAGE.CTL"
for name in kovisk kovisk-sample-host; do
  page="$prefix/share/man/man1/$name.1.gz"
  test -f "$page"
  if command -v man >/dev/null 2>&1; then
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
      echo "man page $name.1 warnings:" >&2
      echo "$warnings" >&2
      exit 1
    fi
    MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "kovisk $version"
  fi
done
if command -v man >/dev/null 2>&1; then
  MANWIDTH=80 man -l "$prefix/share/man/man1/kovisk.1.gz" 2>/dev/null | grep -q 'SOURCE_DATE_EPOCH'
fi
if [ -e "$prefix/share/lintian" ]; then
  echo "an install into $prefix has share/lintian, which only the package needs" >&2
  exit 1
fi
# The installed scheduling examples name the kovisk installed with them: the source tree's copy
# with each /usr/bin/kovisk made the prefix's, and the package's (prefix /usr) the source tree's.
source_dir=$(cd "$(dirname "$0")/.." && pwd)
examples="$prefix/share/doc/kovisk/examples"
for file in crontab kovisk.service kovisk-watch.service; do
  grep -q ' /usr/bin/kovisk \|^ExecStart=/usr/bin/kovisk ' "$source_dir/examples/$file"
  if ! diff -u <(sed "s#/usr/bin/kovisk #$prefix/bin/kovisk #" "$source_dir/examples/$file") \
         "$examples/$file" >&2; then
    echo "the installed $file does not name $prefix/bin/kovisk where the source's names /usr/bin/kovisk" >&2
    exit 1
  fi
done
DESTDIR="$prefix/package" cmake --install "$build" --prefix /usr >/dev/null
test -f "$prefix/package/usr/share/lintian/overrides/kovisk"
diff -r "$source_dir/examples" "$prefix/package/usr/share/doc/kovisk/examples"

# systemd, where the system has it, verifies the installed units, which it can only do when the
# program they name is there; the user they name need not exist. A prefix with a blank and a %
# (%n, which systemd would make the unit's name) is quoted: systemd takes the units, and the
# crontab line, cut at a bare % and its \% made a % as cron does, runs the installed kovisk on
# a sample host.
odd="$prefix/odd %n"
cmake --install "$build" --prefix "$odd" >/dev/null
if command -v systemd-analyze >/dev/null 2>&1; then
  for units in "$examples" "$odd/share/doc/kovisk/examples"; do
    if ! out=$(cd "$units" && systemd-analyze verify --man=no ./kovisk.service ./kovisk.timer \
                 ./kovisk-failed.service ./kovisk-watch.service 2>&1) || [ -n "$out" ]; then
      echo "systemd-analyze verify of the units installed in $units: $out" >&2
      exit 1
    fi
  done
else
  echo "systemd-analyze not found: the installed units are not verified"
fi
line=$(grep -v '^#' "$odd/share/doc/kovisk/examples/crontab" | grep -v '^$')
command=$(echo "$line" | cut -d' ' -f6- | sed 's/\([^\\]\)%.*/\1/; s/\\%/%/g')
command=${command//\/srv\/dosbox/$prefix/try}
rm -f "$prefix/try/kovisk.log"
if ! (cd / && env -i PATH=/usr/bin:/bin /bin/sh -c "$command") >/dev/null 2>&1 ||
   ! grep -q "begin, kovisk $version" "$prefix/try/kovisk.log"; then
  echo "the crontab line installed in $odd did not run its kovisk: $line" >&2
  exit 1
fi
for doc in README.md copyright changelog.Debian.gz docs/host-files.md docs/handoff-file.md \
           examples/kovisk.service examples/kovisk-failed.service examples/kovisk.timer \
           examples/kovisk-watch.service examples/crontab; do
  test -f "$prefix/share/doc/kovisk/$doc"
done
zcat "$prefix/share/doc/kovisk/changelog.Debian.gz" | head -1 | grep -q "^kovisk ($version-"
# KOVISK.COM, where the build made it, is data for DOS: the same bytes, not executable here.
if [ -f "$build/KOVISK.COM" ]; then
  cmp "$build/KOVISK.COM" "$prefix/share/kovisk/KOVISK.COM"
  test "$(stat -c %a "$prefix/share/kovisk/KOVISK.COM")" = 644
fi
# A stripped install has no .comment section, where the compiler names itself.
cmake --install "$build" --prefix "$prefix/stripped" --strip >/dev/null
if command -v readelf >/dev/null 2>&1; then
  for name in kovisk kovisk-sample-host; do
    if readelf -S "$prefix/stripped/bin/$name" | grep -q '\.comment'; then
      echo "the stripped $name has a .comment section" >&2
      exit 1
    fi
  done
fi
# The README gives the size of a stripped kovisk of the build make makes (RelWithDebInfo); a
# build for the sanitizers is no such build.
if grep -q '^CMAKE_BUILD_TYPE:STRING=RelWithDebInfo$' "$build/CMakeCache.txt" &&
   ! grep -q fsanitize "$build/CMakeCache.txt"; then
  size=$(($(stat -c %s "$prefix/stripped/bin/kovisk") / 1000))
  said=$(sed -n 's/.*(kovisk is then about \([0-9]*\) KB.*/\1/p' "$source_dir/README.md")
  if [ -z "$said" ] || [ "$size" -lt $((said * 85 / 100)) ] || [ "$size" -gt $((said * 115 / 100)) ]; then
    echo "a stripped kovisk is $size KB; README.md says about ${said:-nothing} KB" >&2
    exit 1
  fi
fi
echo "installed kovisk and kovisk-sample-host run and their man pages render cleanly"
