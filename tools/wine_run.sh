#!/bin/sh
# Runs a Windows program under Wine in a fresh Wine prefix, quietly:
#
#   tools/wine_run.sh PROGRAM.exe [ARGUMENTS...]
#
# WINEPREFIX, when set, is used as it is; otherwise a new prefix is made and removed again.
# Mono and Gecko are not installed (no prompts), Wine's debug output is off, and TZ stays as
# the caller set it, so the program sees the same time zone as the Linux runs.
set -eu

if [ "$#" -lt 1 ]; then
  echo "usage: tools/wine_run.sh PROGRAM.exe [ARGUMENTS...]" >&2
  exit 2
fi
if ! command -v wine >/dev/null 2>&1; then
  echo "wine is not installed (Debian: apt-get install wine)" >&2
  exit 2
fi

export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
own_prefix=
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/kovisk-wine-XXXXXX")
  own_prefix=$WINEPREFIX
fi
export WINEPREFIX

status=0
wine "$@" || status=$?
if [ -n "$own_prefix" ]; then
  wineserver -k 2>/dev/null || true
  rm -rf "$own_prefix"
fi
exit "$status"
