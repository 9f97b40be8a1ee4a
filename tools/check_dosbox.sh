#!/usr/bin/env bash
# A real DOSBox reads what kovisk wrote. For each host version, lays out the sample host as
# drive C:, with its message directory in small letters, and runs kovisk on it through the
# DOSBox configuration alone: the configuration that DOSBox itself writes, with a sysop's
# [autoexec] (its mount line and its SET GTPATH=), and no KOVISK_DRIVE_X or GTPATH in the
# environment. Then DOSBox starts headless on the same configuration, TYPEs every file kovisk
# rewrote and DIRs every directory that holds one into files on drive C:, and ends. Every
# rewritten file must show under its 8.3 name, once, with its new size and its new text.
#
#   tools/check_dosbox.sh BUILD_DIR
#
# Ends 77 (skipped) when dosbox is not installed, unless KOVISK_REQUIRE_DOSBOX=1 says it must be.
set -euo pipefail

if [ "$#" -ne 1 ]; then
  echo "usage: tools/check_dosbox.sh BUILD_DIR" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
kovisk="$build_dir/kovisk"
sample_host="$build_dir/kovisk-sample-host"

check_name=check_dosbox
# shellcheck source=tools/dosbox_check_lib.sh
source "$(dirname "$0")/dosbox_check_lib.sh"
require_dosbox

work=$(mktemp -d "${TMPDIR:-/tmp}/kovisk-dosbox-XXXXXX")
trap 'rm -rf "$work"' EXIT
# DOSBox writes its own default configuration into HOME when it finds none there.
mkdir -p "$work/home"
export HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd "$work"

fail() {
  echo "check_dosbox: $*" >&2
  exit 1
}

# Runs DOSBox with the given arguments and no display, sound or MIDI device; its own messages
# go to dosbox.log.
run_dosbox() {
  if ! timeout 60 dosbox "$@" >dosbox.log 2>&1; then
    cat dosbox.log >&2
    fail "dosbox $* did not end well"
  fi
}

write_default_conf

# DOS names of a host path below drive C:, as DOSBox shows them: capitals, "\" between names.
dos_path() {
  local path=${1//\//\\}
  echo "C:\\${path^^}"
}

# A DOS name that DOSBox shows as it is: eight characters at most, a dot and three at most.
short_name='^[A-Z0-9_~!#$%&()@^{}-]{1,8}([.][A-Z0-9_~!#$%&()@^{}-]{1,3})?$'

# "2176" as DIR writes it: "2,176".
with_commas() {
  echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'
}

for version in 15 16; do
  drive="$work/v$version c"
  "$sample_host" build "$drive" --version "$version" >/dev/null
  # The message directory in small letters, as an unpacked archive may leave it: kovisk and
  # DOSBox both find its names whatever their case.
  (cd "$drive/GT" && mv NETMAIL netmail && cd netmail && mv GTMSGS gtmsgs &&
    for f in MESSAGE.CTL gtmsgs/*; do mv "$f" "$(dirname "$f")/$(basename "$f" | tr A-Z a-z)"; done)
  cp -a "$drive" "before"

  conf="dosbox-$version.conf"
  headless_conf "$conf"
  mount_line=$(($(wc -l <"$conf") + 1))
  printf '%s\n' "mount c \"$drive\" -freesize 1024" 'SET GTPATH=C:\GT' 'c:' 'cd \GT' >>"$conf"

  status=0
  env -i PATH="$PATH" HOME="$HOME" TZ=UTC "$kovisk" --dosbox-conf "$conf" >kovisk.out \
    2>kovisk.err || status=$?
  [ "$status" -eq 0 ] || fail "GT $version: kovisk ended with status $status: $(cat kovisk.err)"
  grep -q '^  DONE$' kovisk.out || fail "GT $version: kovisk answered nothing: $(cat kovisk.out)"
  skipped="kovisk: $conf:$mount_line: mount option -freesize 1024 is not needed; skipped"
  grep -qxF "$skipped" kovisk.err ||
    fail "GT $version: kovisk did not name the skipped -freesize: $(cat kovisk.err)"
  # The sample host has one requester that its nodelist does not know.
  unknown="kovisk: 370/777 is not in the nodelist C:\\GT\\NODELIST.BBS: its reply goes to Sysop, the network's generic recipient"
  if grep -vxF -e "$skipped" -e "$unknown" kovisk.err | grep -q .; then
    fail "GT $version: kovisk said more on standard error: $(cat kovisk.err)"
  fi

  # The files kovisk rewrote or made.
  changed=()
  while IFS= read -r file; do
    if ! cmp -s "$drive/$file" "before/$file"; then changed+=("$file"); fi
  done < <(cd "$drive" && find . -type f ! -name .kovisk-sample | sed 's|^\./||' | sort)
  while IFS= read -r file; do
    [ -e "$drive/$file" ] || fail "GT $version: kovisk removed $file"
  done < <(cd before && find . -type f | sed 's|^\./||')
  [ "${#changed[@]}" -ge 2 ] || fail "GT $version: kovisk rewrote no message: ${changed[*]}"

  mkdir "$drive/KOVCHK"
  commands=()
  declare -A listing=()
  n=0
  for file in "${changed[@]}"; do
    for name in ${file//\// }; do
      [[ ${name^^} =~ $short_name ]] ||
        fail "GT $version: $file is no 8.3 name, so DOSBox would show another"
    done
    n=$((n + 1))
    commands+=(-c "type $(dos_path "$file") > C:\\KOVCHK\\T$n.TXT")
    dir=$(dirname "$file")
    if [ -z "${listing[$dir]:-}" ]; then
      listing[$dir]="D${#listing[@]}.TXT"
      commands+=(-c "dir $(dos_path "$dir") > C:\\KOVCHK\\${listing[$dir]}")
    fi
  done
  run_dosbox -conf "$conf" "${commands[@]}" -c exit

  n=0
  for file in "${changed[@]}"; do
    n=$((n + 1))
    typed="$drive/KOVCHK/T$n.TXT"
    [ -f "$typed" ] || fail "GT $version: DOSBox did not TYPE $(dos_path "$file"): $(cat dosbox.log)"
    # TYPE stops at the first Ctrl-Z.
    expected="$drive/$file"
    end=$(LC_ALL=C grep -obUaP '\x1a' "$expected" | head -n1 | cut -d: -f1 || true)
    if [ -n "$end" ]; then
      head -c "$end" "$expected" >expected.bin
      expected=expected.bin
    fi
    cmp -s "$typed" "$expected" ||
      fail "GT $version: DOSBox's TYPE $(dos_path "$file") is not the text kovisk wrote"

    name=$(basename "$file")
    name=${name^^}
    base=${name%%.*}
    extension=
    [ "$base" = "$name" ] || extension=${name#*.}
    size=$(with_commas "$(stat -c %s "$drive/$file")")
    dir_list="$drive/KOVCHK/${listing[$(dirname "$file")]}"
    [ -f "$dir_list" ] || fail "GT $version: DOSBox did not DIR $(dos_path "$(dirname "$file")")"
    # The name once, with the file's size.
    shown=$(tr -d '\r' <"$dir_list" | awk -v base="$base" -v ext="$extension" '
      ext != "" && $1 == base && $2 == ext { print $3 }
      ext == "" && $1 == base && $2 ~ /^[0-9,]+$/ { print $2 }')
    [ "$shown" = "$size" ] ||
      fail "GT $version: DOSBox's DIR shows $base.$extension with the sizes '$shown'," \
        "not once with $size:
$(tr -d '\r' <"$dir_list")"
  done
  echo "check_dosbox: GT $version: DOSBox sees the ${#changed[@]} files kovisk rewrote:" \
    "${changed[*]}"
  unset listing
  rm -rf before
done
