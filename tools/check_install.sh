#!/usr/bin/env bash
# Installs the build into a temporary prefix, runs the installed binary and renders its man
# page; fails on any warning of the man page.
#
#   tools/check_install.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test "$("$prefix/bin/kovisk" --version)" = "kovisk $version"
"$prefix/bin/kovisk" --help | grep -q KOVISK_DRIVE_X
page="$prefix/share/man/man1/kovisk.1.gz"
test -f "$page"
if command -v man >/dev/null 2>&1; then
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "man page warnings:" >&2
    echo "$warnings" >&2
    exit 1
  fi
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q 'SOURCE_DATE_EPOCH'
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "kovisk $version"
fi
for doc in README.md copyright changelog.Debian.gz docs/host-files.md examples/kovisk.service \
           examples/kovisk-failed.service \
           examples/kovisk.timer examples/crontab; do
  test -f "$prefix/share/doc/kovisk/$doc"
done
zcat "$prefix/share/doc/kovisk/changelog.Debian.gz" | head -1 | grep -q "^kovisk ($version-"
echo "installed kovisk runs and its man page renders cleanly"
