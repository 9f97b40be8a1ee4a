#!/usr/bin/env bash
# KOVISK.COM in a real DOSBox, with this script in the place of kovisk --watch. Each case lays
# out a drive C: of its own with C:\GT\KOVISK.COM, runs DOSBox headless on it with GTPATH=C:\GT
# and the case's lines in [autoexec] (KOVISK.COM's output into C:\OUT.TXT, its errorlevel into
# C:\LEVEL.TXT), and plays the watcher from outside: it waits for C:\GT\KOVISK.RUN to end in
# GO, checks the request byte for byte and answers in place, as kovisk --watch does (the file is
# never made from outside, since DOSBox would not find a name made there). Then the output, the
# errorlevel and what is left of the file are checked.
#
#   tools/check_kovisk_com.sh BUILD_DIR
#
# Ends 77 (skipped) when dosbox, nasm (for the small DOS helpers in tools/kovisk_com/) or
# BUILD_DIR/KOVISK.COM is missing, unless KOVISK_REQUIRE_DOSBOX=1 says it must run.
set -euo pipefail

if [ "$#" -ne 1 ]; then
  echo "usage: tools/check_kovisk_com.sh BUILD_DIR" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
com="$build_dir/KOVISK.COM"

check_name=check_kovisk_com
# shellcheck source=tools/dosbox_check_lib.sh
source "$source_dir/tools/dosbox_check_lib.sh"
require_dosbox
command -v nasm >/dev/null 2>&1 || skip "nasm is not installed (Debian: apt-get install nasm)"
[ -f "$com" ] || skip "$com is not built (Debian: apt-get install bcc bin86 elks-libc)"

work=$(mktemp -d "${TMPDIR:-/tmp}/kovisk-com-XXXXXX")
trap 'jobs -p | xargs -r kill 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/helpers"
export HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd "$work"

fail() {
  echo "check_kovisk_com: ${case_name:+$case_name: }$*" >&2
  exit 1
}

for helper in runtail keylater midnight; do
  nasm -f bin -o "helpers/${helper^^}.COM" "$source_dir/tools/kovisk_com/$helper.asm" ||
    fail "nasm could not assemble tools/kovisk_com/$helper.asm"
done
write_default_conf

# ---- the transcripts a run answers with, and what a file shows of them -------------------

# A console of a few lines: colour sequences, a clear, a broken sequence, CP437 box and
# umlaut bytes, an empty line and a standard-error line. Standard output that is a file gets
# it without the ESC [ ... sequences; a lone ESC stays.
printf '\e[2J\e[1;37mkovisk 1.52\e[0m\r\n' >small.txt
printf '\e[1;36m\xc9\xcd\xcd\xbb\e[0m Brandt \x81ber M\x94ller \xb0\xb1\xb2\xdb\r\n' >>small.txt
printf '  370/5    Alice Brandt   answered, msg #3 \e[1;32mOK\e[0m\r\n\r\n' >>small.txt
printf 'a lone \e escape, a cut \e[K line, a broken \e[1\x01 one\r\n' >>small.txt
printf '  \e[1;32mDONE\e[0m\r\n' >>small.txt
printf 'kovisk: 370/777 is not in the nodelist C:\\GT\\NODELIST.BBS\r\n' >>small.txt
printf 'kovisk 1.52\r\n' >small.out
printf '\xc9\xcd\xcd\xbb Brandt \x81ber M\x94ller \xb0\xb1\xb2\xdb\r\n' >>small.out
printf '  370/5    Alice Brandt   answered, msg #3 OK\r\n\r\n' >>small.out
printf 'a lone \e escape, a cut  line, a broken \x01 one\r\n' >>small.out
printf '  DONE\r\n' >>small.out
printf 'kovisk: 370/777 is not in the nodelist C:\\GT\\NODELIST.BBS\r\n' >>small.out

# A console of 140 KB, read in many pieces, sequences across their edges; a line in the
# middle reads like the END line of the same request (@ID@ is replaced with its ID).
for ((i = 1; i <= 2800; i++)); do
  printf '%05d \e[1;3%dm\xc4\xc4 echo AREA%d\e[0m  \xb3 %s\r\n' "$i" $((i % 7 + 1)) "$i" \
    'G-Bag 23 Dec 04:30'
  [ "$i" -ne 1400 ] || printf 'END @ID@ 7 DONE\r\n'
done >big.txt
for ((i = 1; i <= 2800; i++)); do
  printf '%05d \xc4\xc4 echo AREA%d  \xb3 %s\r\n' "$i" "$i" 'G-Bag 23 Dec 04:30'
  [ "$i" -ne 1400 ] || printf 'END @ID@ 7 DONE\r\n'
done >big.out

# ---- one case ---------------------------------------------------------------------------

# new_case NAME: a fresh drive C: with C:\GT\KOVISK.COM, C:\GT\NODE2 and the helpers in C:\T.
new_case() {
  case_name=$1
  case_dir="$work/case-${1//[^A-Za-z0-9]/_}"
  drive="$case_dir/c"
  run_file="$drive/GT/KOVISK.RUN"
  mkdir -p "$drive/GT/NODE2" "$drive/T"
  cp "$com" "$drive/GT/KOVISK.COM"
  cp helpers/*.COM "$drive/T/"
  started_day=$(date +%Y%m%d)
}

# setup KIND: what the case finds in C:\GT before KOVISK.COM starts. The files are made
# before DOSBox mounts the drive, so it knows their names.
setup() {
  local other=20261224043000001234567
  case $1 in
  -) ;;
  end-old | end-young)
    printf 'KOVISK ANSWER 1\r\nID %s\r\nkovisk 1.52\r\nEND %s 0 DONE\r\n' $other $other >"$run_file"
    if [ "$1" = end-old ]; then touch -d '-60 seconds' "$run_file"; else touch -d '-2 seconds' "$run_file"; fi
    ;;
  wait-old | wait-young)
    printf 'KOVISK RUN 1\r\nID %s\r\nWAIT 40\r\nDIR C:\\GT\r\nARG 16\r\nGO\r\n' $other >"$run_file"
    if [ "$1" = wait-old ]; then touch -d '-60 seconds' "$run_file"; fi
    ;;
  *) fail "no setup $1" ;;
  esac
  if [ -f "$run_file" ]; then cp -p "$run_file" "$case_dir/before.bin"; fi
}

# run_dosbox LINES: runs DOSBox on the case's drive until its [autoexec] ends, and sets
# seconds_taken. LINES as autoexec_lines takes them: KOVISK.COM's output goes into C:\OUT.TXT,
# its errorlevel into C:\LEVEL.TXT.
run_dosbox() {
  local conf="$case_dir/dosbox.conf" start
  headless_conf "$conf"
  autoexec_lines "$drive" "$1" '' >>"$conf"
  start=$EPOCHREALTIME
  if ! timeout -k 5 90 dosbox -conf "$conf" >"$case_dir/dosbox.log" 2>&1; then
    fail "DOSBox did not end well: $(tail -5 "$case_dir/dosbox.log")"
  fi
  seconds_taken=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d", b - a }')
}

# The errorlevel KOVISK.COM ended with, from C:\LEVEL.TXT.
errorlevel() { errorlevel_in "$drive/LEVEL.TXT"; }

# ---- the watcher's side -----------------------------------------------------------------

# The watcher runs in the background; what it finds wrong goes to watcher.fail.
note() { echo "$*" >>"$case_dir/watcher.fail"; }

# wait_for_request: until KOVISK.RUN ends in GO; keeps it as request.bin and sets request_id.
wait_for_request() {
  local i
  for ((i = 0; i < 600; i++)); do
    if [ -f "$run_file" ] && tail -c 4 "$run_file" 2>/dev/null | cmp -s - <(printf 'GO\r\n'); then
      cp "$run_file" "$case_dir/request.bin" 2>/dev/null || continue
      request_id=$(sed -n '2s/^ID \([0-9]*\)\r$/\1/p' "$case_dir/request.bin")
      [ -n "$request_id" ] || continue
      if [ -f "$case_dir/before.bin" ] && grep -q "$request_id" "$case_dir/before.bin"; then
        sleep 0.1
        continue
      fi
      return 0
    fi
    sleep 0.1
  done
  note "no request came"
  return 1
}

# rewrite FILE: KOVISK.RUN gets FILE's bytes in place, from byte 0 on, then is cut to their
# length; a KOVISK.RUN that is gone is not made again.
rewrite() {
  dd if="$1" of="$run_file" conv=notrunc,nocreat status=none 2>/dev/null &&
    truncate -c -s "$(stat -c %s "$1")" "$run_file"
}

# watcher MODE TAKE ANSWER TRANSCRIPT LEVEL WORD: answers the request as kovisk --watch does:
# after TAKE seconds the file is TAKEN, after ANSWER seconds more it holds the answer with
# the TRANSCRIPT and "END id LEVEL WORD". Other modes: take (taken, never answered), delete
# (the file is deleted under the DOS side), other (taken by another request's ID).
watcher() {
  local mode=$1 take=$2 answer=$3 transcript=$4 level=$5 word=$6 out="$case_dir/answer.bin"
  wait_for_request || return 0
  sleep "$take"
  case $mode in
  delete)
    rm -f "$run_file"
    return 0
    ;;
  other)
    printf 'KOVISK TAKEN 1\r\nID 1%s\r\nWAIT 600\r\n' "$request_id" >"$out"
    rewrite "$out" || note "could not rewrite KOVISK.RUN"
    return 0
    ;;
  esac
  printf 'KOVISK TAKEN 1\r\nID %s\r\nWAIT 600\r\n' "$request_id" >"$out"
  rewrite "$out" || note "could not take KOVISK.RUN"
  [ "$mode" = answer ] || return 0
  sleep "$answer"
  {
    printf 'KOVISK ANSWER 1\r\nID %s\r\n' "$request_id"
    sed "s/@ID@/$request_id/" "$transcript.txt"
    printf 'END %s %s %s\r\n' "$request_id" "$level" "$word"
  } >"$out"
  rewrite "$out" || note "could not answer in KOVISK.RUN"
}

# record_ids: the ID of each request that comes, into ids.txt, until it is ended.
record_ids() {
  local id last=
  : >"$case_dir/ids.txt"
  while true; do
    id=$(sed -n '2s/^ID \([0-9]*\)\r$/\1/p' "$run_file" 2>/dev/null || true)
    if [ -n "$id" ] && [ "$id" != "$last" ]; then
      echo "$id" >>"$case_dir/ids.txt"
      last=$id
    fi
    sleep 0.1
  done
}

# check_request WAIT DIR ARG: the request, byte for byte, its ID of today's date.
check_request() {
  [ -f "$case_dir/request.bin" ] || fail "no request was seen"
  [[ $request_id =~ ^[0-9]{23}$ ]] || fail "the request's ID is not 23 digits: $request_id"
  [ "${request_id:0:8}" = "$started_day" ] || [ "${request_id:0:8}" = "$(date +%Y%m%d)" ] ||
    fail "the request's ID $request_id does not begin with today's date"
  printf 'KOVISK RUN 1\r\nID %s\r\nWAIT %s\r\nDIR %s\r\nARG %s\r\nGO\r\n' \
    "$request_id" "$1" "$2" "$3" >"$case_dir/request.expected"
  cmp -s "$case_dir/request.bin" "$case_dir/request.expected" ||
    fail "the request is not what was asked for:
$(cat -A "$case_dir/request.bin")
expected:
$(cat -A "$case_dir/request.expected")"
}

# check_output FILE: C:\OUT.TXT holds FILE's bytes.
check_output() {
  [ -f "$drive/OUT.TXT" ] || fail "KOVISK.COM wrote no C:\\OUT.TXT"
  if ! cmp -s "$drive/OUT.TXT" "$1"; then
    fail "C:\\OUT.TXT is not what was expected ($(cmp "$drive/OUT.TXT" "$1" 2>&1 || true)):
$(head -c 1500 "$drive/OUT.TXT" | cat -A)"
  fi
}

check_level() {
  [ "$(errorlevel)" = "$1" ] || fail "KOVISK.COM ended with errorlevel $(errorlevel), not $1"
}

# check_file gone|kept|same: what is left of KOVISK.RUN.
check_file() {
  case $1 in
  gone) [ ! -e "$run_file" ] || fail "KOVISK.RUN is left: $(head -c 300 "$run_file" | cat -A)" ;;
  kept) [ -e "$run_file" ] || fail "KOVISK.RUN is gone" ;;
  same) cmp -s "$run_file" "$case_dir/before.bin" || fail "the other request's KOVISK.RUN changed" ;;
  esac
  if [ "$(find "$drive" -maxdepth 2 -iname 'KOVISK.RUN' | wc -l)" -gt 1 ]; then
    fail "more than one KOVISK.RUN"
  fi
}

# check_took MIN: DOSBox ran at least MIN seconds.
check_took() {
  [ "$seconds_taken" -ge "$1" ] || fail "it ended after $seconds_taken seconds, before $1"
}

expect_file() { printf '%s\r\n' "$@" >"$case_dir/out.expected"; }

# ---- the cases --------------------------------------------------------------------------

waiting='KOVISK: waiting for kovisk --watch to take the run in C:\GT\KOVISK.RUN'
left_over='KOVISK: C:\GT\KOVISK.RUN was left over from an earlier request; deleted'
prompt='KOVISK: Hit any key to return to system'

# Whole hand-offs: the watcher takes the request after TAKE seconds and answers ANSWER
# seconds later. Output: the line BEFORE ("-" none), the transcript without its sequences,
# the line AFTER. MIN: the least seconds the case takes (a /K wait for the key).
# name|setup|lines|WAIT|DIR|ARG|take|answer|transcript|END level and word|level|before|after|min
handoffs=(
  'done|-|cd \GT;KOVISK 16|600|C:\GT|16|0|1|small|0 DONE|0|-|-|0'
  'failed|-|cd \GT;KOVISK /t:20 15|20|C:\GT|15|0|0|small|1 FAILED|1|-|-|0'
  'root, no text|-|cd \;KOVISK|600|C:\||0|0|small|0 DONE|0|-|-|0'
  'other directory|-|cd \GT\NODE2;KOVISK /T:30 /k 16 /X|30|C:\GT\NODE2|16 /X|0|0|small|0 DONE|0|-|-|0'
  'blanks kept at the end|-|RUNTAIL /T:40 ~~16 ROUTE.CFG~~~|40|C:\|16 ROUTE.CFG   |0|0|small|0 DONE|0|-|-|0'
  'taken, ends after /T|-|KOVISK /T:3 16|3|C:\|16|0|6|small|3 DONE|3|-|-|0'
  'taken late|-|KOVISK /T:30 16|30|C:\|16|7|0|small|0 DONE|0|waiting|-|0'
  '140 KB|-|KOVISK 16|600|C:\|16|0|0|big|0 DONE|0|-|-|0'
  'old END left over|end-old|KOVISK 16|600|C:\|16|0|0|small|0 DONE|0|left_over|-|0'
  'young END left over|end-young|KOVISK /T:30 16|30|C:\|16|0|0|small|0 DONE|0|left_over|-|7'
  'request past its WAIT|wait-old|KOVISK 16|600|C:\|16|0|0|small|0 DONE|0|left_over|-|0'
  '/K after a failure|-|C:\T\KEYLATER.COM 130 X;KOVISK /K 16|600|C:\|16|0|0|small|1 FAILED|1|-|prompt|7'
)

run_handoff() {
  local name setup lines wait dir arg take answer transcript end level before after min
  IFS='|' read -r name setup lines wait dir arg take answer transcript end level before after \
    min <<<"$1"
  new_case "$name"
  setup "$setup"
  watcher answer "$take" "$answer" "$transcript" ${end} &
  local watcher_pid=$!
  run_dosbox "$lines"
  wait "$watcher_pid" || true
  [ ! -s "$case_dir/watcher.fail" ] || fail "the watcher: $(cat "$case_dir/watcher.fail")"
  request_id=$(sed -n '2s/^ID \([0-9]*\)\r$/\1/p' "$case_dir/request.bin" 2>/dev/null || true)
  check_request "$wait" "$dir" "$arg"
  : >"$case_dir/out.expected"
  [ "$before" = - ] || printf '%s\r\n' "${!before}" >>"$case_dir/out.expected"
  sed "s/@ID@/$request_id/" "$transcript.out" >>"$case_dir/out.expected"
  [ "$after" = - ] || printf '%s\r\n' "${!after}" >>"$case_dir/out.expected"
  check_output "$case_dir/out.expected"
  check_level "$level"
  check_file gone
  check_took "$min"
}

# Runs that end without an answer: OUT.TXT is the one line OUTPUT.
# name|setup|lines|watcher (none, take, delete, other, record)|output|level|file left|min
endings=(
  'no watcher|-|KOVISK /T:3 16|none|KOVISK: no kovisk --watch took the run within 3 seconds; C:\GT\KOVISK.RUN deleted|0|gone|3'
  'held by another request|wait-young|KOVISK /T:3 16|none|KOVISK: C:\GT\KOVISK.RUN is held by another request; no run within 3 seconds|0|same|3'
  'unknown switch|-|KOVISK /X 16|none|KOVISK: unknown switch /X (KOVISK /? shows the usage)|2|gone|0'
  '/T without seconds|-|KOVISK /T 16|none|KOVISK: unknown switch /T (KOVISK /? shows the usage)|2|gone|0'
  '/T:0|-|KOVISK /K /T:0|none|KOVISK: /T:0 needs seconds from 1 to 65535 (KOVISK /? shows the usage)|2|gone|0'
  '/T:65536|-|KOVISK /T:65536|none|KOVISK: /T:65536 needs seconds from 1 to 65535 (KOVISK /? shows the usage)|2|gone|0'
  'no GTPATH|-|SET GTPATH=;KOVISK 16|none|KOVISK: GTPATH not set!|0|gone|0'
  'GTPATH of no directory|-|SET GTPATH=C:\NOPE;KOVISK 16|none|KOVISK: cannot make C:\NOPE\KOVISK.RUN: path not found (DOS error 3)|0|gone|0'
  'Ctrl-C before it is taken|-|C:\T\KEYLATER.COM 36 C;KOVISK /T:60 16|none|KOVISK: stopped before kovisk --watch took the run; C:\GT\KOVISK.RUN deleted|0|gone|2'
  'Ctrl-C after it is taken|-|C:\T\KEYLATER.COM 60 C;KOVISK /T:60 16|take|KOVISK: stopped waiting; the run goes on and its answer stays in C:\GT\KOVISK.RUN|0|kept|3'
  'the file gone|-|KOVISK 16|delete|KOVISK: C:\GT\KOVISK.RUN is gone; no answer to show|0|gone|0'
  'another ID|-|KOVISK 16|other|KOVISK: C:\GT\KOVISK.RUN holds another request now; no answer to show|0|kept|0'
  'across midnight|-|C:\T\MIDNIGHT.COM;KOVISK /T:10 16;C:\GT\KOVISK.COM /T:1 > C:\LATER.TXT|record|KOVISK: no kovisk --watch took the run within 10 seconds; C:\GT\KOVISK.RUN deleted|0|gone|9'
)

run_ending() {
  local name setup lines mode output level left min watcher_pid=
  IFS='|' read -r name setup lines mode output level left min <<<"$1"
  new_case "$name"
  setup "$setup"
  if [ "$mode" = record ]; then
    record_ids &
    watcher_pid=$!
  elif [ "$mode" != none ]; then
    watcher "$mode" 0 0 small 0 DONE &
    watcher_pid=$!
  fi
  run_dosbox "$lines"
  if [ "$mode" = record ]; then kill "$watcher_pid"; fi
  if [ -n "$watcher_pid" ]; then wait "$watcher_pid" || true; fi
  [ ! -s "$case_dir/watcher.fail" ] || fail "the watcher: $(cat "$case_dir/watcher.fail")"
  if [ "$name" = 'across midnight' ]; then
    # Five seconds before midnight, the /T of 10 seconds ends after it; the waiting line
    # comes before. The next request's ticks show that the clock did pass midnight.
    expect_file "$waiting" "$output"
    [ "$(wc -l <"$case_dir/ids.txt")" -eq 2 ] || fail "not two requests: $(cat "$case_dir/ids.txt")"
    [ "$(sed -n '1s/.*\(.......\)$/\1/p' "$case_dir/ids.txt")" -ge 1572900 ] &&
      [ "$(sed -n '2s/.*\(.......\)$/\1/p' "$case_dir/ids.txt")" -lt 1000 ] ||
      fail "the clock did not pass midnight: $(cat "$case_dir/ids.txt")"
  else
    expect_file "$output"
  fi
  check_output "$case_dir/out.expected"
  check_level "$level"
  check_file "$left"
  check_took "$min"
  if [ "$left" = kept ] && [ "$mode" = take ]; then
    head -c 16 "$run_file" | cmp -s - <(printf 'KOVISK TAKEN 1\r\n') ||
      fail "the taken KOVISK.RUN was changed"
  fi
}

run_usage() {
  new_case usage
  run_dosbox 'KOVISK /?'
  local text
  text=$(tr -d '\r' <"$drive/OUT.TXT")
  for part in 'KOVISK [/T:seconds] [/K] [text]' '/T:seconds' '/K ' '/? ' 'kovisk --watch' \
    'GTPATH'; do
    grep -qF -- "$part" <<<"$text" || fail "the usage does not show '$part': $text"
  done
  [ "$(tr -cd '\n' <"$drive/OUT.TXT" | wc -c)" -eq "$(tr -cd '\r' <"$drive/OUT.TXT" | wc -c)" ] ||
    fail "the usage's lines do not all end in CR LF"
  check_level 0
  check_file gone
}

# Four cases at a time (start_case); the reports of the failed ones come at the end.
for row in "${handoffs[@]}"; do start_case run_handoff "$row"; done
for row in "${endings[@]}"; do start_case run_ending "$row"; done
start_case run_usage

finish_cases
if [ "$failed_cases" -ne 0 ]; then
  echo "check_kovisk_com: $failed_cases of $case_count cases failed" >&2
  exit 1
fi
echo "check_kovisk_com: KOVISK.COM handed off, answered and ended as it should in all $case_count cases"
