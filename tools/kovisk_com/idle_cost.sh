#!/usr/bin/env bash
# What waiting costs the machine that runs DOSBox: the CPU time DOSBox uses, at cycles=max,
# while KOVISK.COM waits ten seconds for a kovisk --watch that is not there (its /T:10, with
# the CPU halted between its looks), against ten seconds of a loop that never halts
# (BUSY.COM). A measurement for dos/README.md, not a test.
#
#   tools/kovisk_com/idle_cost.sh BUILD_DIR
set -euo pipefail

build_dir=$(cd "${1:?usage: tools/kovisk_com/idle_cost.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kovisk-idle-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/c/GT"
export HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd "$work"
cp "$build_dir/KOVISK.COM" c/GT/
nasm -f bin -o c/BUSY.COM "$here/busy.asm"
timeout 60 dosbox -c "config -writeconf default.conf" -c exit >/dev/null 2>&1

# cpu_seconds COMMAND: DOSBox's user and system CPU seconds and the wall-clock seconds while
# it runs COMMAND in [autoexec] and ends.
cpu_seconds() {
  sed -e 's/^output=.*/output=surface/' -e 's/^nosound=.*/nosound=true/' \
    -e 's/^cycles=.*/cycles=max/' default.conf >run.conf
  printf '%s\n' "mount c \"$work/c\"" 'SET GTPATH=C:\GT' 'c:' "$1" exit >>run.conf
  local TIMEFORMAT='%U %S %R'
  { time timeout 60 dosbox -conf run.conf >/dev/null 2>&1; } 2>&1 |
    awk '{ printf "%.1f s of CPU in %.1f s", $1 + $2, $3 }'
}
echo "KOVISK.COM /T:10, waiting: $(cpu_seconds 'C:\GT\KOVISK.COM /T:10 > C:\OUT.TXT')"
echo "BUSY.COM, ten seconds:     $(cpu_seconds 'C:\BUSY.COM')"
echo "the DOS prompt, EXIT:      $(cpu_seconds 'rem')"
