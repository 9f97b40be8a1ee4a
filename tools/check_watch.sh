#!/usr/bin/env bash
# The whole hand-off: KOVISK.COM in a real DOSBox and the real kovisk --watch beside it. Each
# case lays out a sample host of its own as drive C: with C:\GT\KOVISK.COM, starts the watcher
# on it (KOVISK_DRIVE_C, GTPATH=C:\GT), runs DOSBox headless with the case's lines in
# [autoexec] (KOVISK.COM's output into C:\OUT1.TXT, its errorlevel into C:\LEVEL1.TXT), and
# checks what came back against a normal run of kovisk on a copy of the same host: the
# transcript line for line, the errorlevel, the tree afterwards, what the watcher said, and
# that the watcher still runs and then ends on SIGTERM. Requests that DOSBox cannot make are
# written into KOVISK.RUN from outside.
#
#   tools/check_watch.sh BUILD_DIR
#
# Ends 77 (skipped) when dosbox, strace (it slows a run down) or BUILD_DIR/KOVISK.COM is
# missing, unless KOVISK_REQUIRE_DOSBOX=1 says it must run.
set -euo pipefail

if [ "$#" -ne 1 ]; then
  echo "usage: tools/check_watch.sh BUILD_DIR" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
kovisk="$build_dir/kovisk"
sample_host="$build_dir/kovisk-sample-host"
com="$build_dir/KOVISK.COM"

check_name=check_watch
# shellcheck source=tools/dosbox_check_lib.sh
source "$(dirname "$0")/dosbox_check_lib.sh"
require_dosbox
command -v strace >/dev/null 2>&1 || skip "strace is not installed (Debian: apt-get install strace)"
[ -f "$com" ] || skip "$com is not built (Debian: apt-get install bcc bin86 elks-libc)"
for program in "$kovisk" "$sample_host"; do
  [ -x "$program" ] || { echo "check_watch: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kovisk-watch-XXXXXX")
work=$(cd "$work" && pwd -P)
: >"$work/pids"

# Ends a process and what it started, by their ids.
end_process() {
  local pid=$1 child
  for child in $(pgrep -P "$pid" 2>/dev/null || true); do end_process "$child"; done
  kill -KILL "$pid" 2>/dev/null || true
}
# Every watcher and DOSBox the cases started is in $work/pids.
cleanup() {
  local pid
  while read -r pid; do end_process "$pid"; done <"$work/pids"
  for pid in $(jobs -p); do end_process "$pid"; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home"
export HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd "$work"

# The date the sample hosts are laid out for, and the same day as the runs' clock.
host_date=12-23-2026
epoch=1798031107

# problem TEXT: a check of the case that failed; the case goes on with its other checks.
problem() {
  printf '%s\n' "$*" >>"$case_dir/problems"
}

# end_case: a case with problems reports them and what came back, and fails.
end_case() {
  [ -s "$case_dir/problems" ] || return 0
  local file
  while IFS= read -r line; do echo "check_watch: $case_name: $line"; done <"$case_dir/problems"
  for file in "$case_dir"/OUT*.TXT "$case_dir"/dos/OUT*.TXT; do
    [ -f "$file" ] || continue
    echo "--- $case_name: ${file##*/} (cat -A):"
    head -c 3000 "$file" | cat -A
  done
  if [ -f "$case_dir/watch.err" ]; then
    echo "--- $case_name: the watcher's standard error:"
    cat "$case_dir/watch.err"
  fi
  for file in "$case_dir"/dosbox*.log; do
    [ -f "$file" ] || continue
    echo "--- $case_name: the end of ${file##*/}:"
    tail -n 8 "$file"
  done
  exit 1
} >&2

# fail TEXT: a problem after which the case cannot go on.
fail() {
  if [ -z "${case_dir:-}" ]; then
    echo "check_watch: $*" >&2
    exit 1
  fi
  problem "$*"
  end_case
}

write_default_conf

# ---- a case's host and its normal run ---------------------------------------------------

# new_case NAME VERSION [SAMPLE HOST OPTION]...: a fresh host as drive C: with
# C:\GT\KOVISK.COM; its tree as it is now is kept in before/.
new_case() {
  case_name=$1
  case_dir="$work/case-${1//[^A-Za-z0-9]/_}"
  drive="$case_dir/c"
  run_file="$drive/GT/KOVISK.RUN"
  mkdir -p "$case_dir"
  "$sample_host" build "$drive" --version "$2" --date "$host_date" "${@:3}" >/dev/null ||
    fail "kovisk-sample-host could not lay out the host"
  cp "$com" "$drive/GT/KOVISK.COM"
}

keep_before() { cp -a "$drive" "$case_dir/before"; }

# normal_run TREE NAME [TEXT]: a normal run of kovisk in TREE (from its root, C:\); what it
# shows becomes NAME.expected as the host's screen gets it: CP437, every line ending CR LF,
# its standard-error lines after its console.
normal_run() {
  local tree=$1 name=$2 status=0
  (cd "$tree" && env -i PATH="$PATH" HOME="$HOME" TZ=UTC SOURCE_DATE_EPOCH="$epoch" \
    KOVISK_DRIVE_C="$PWD" GTPATH='C:\GT' timeout 60 "$kovisk" "${@:3}" \
    </dev/null >"$case_dir/$name.out" 2>"$case_dir/$name.err") || status=$?
  [ "$status" -le 1 ] || fail "the normal run ended with status $status: $(cat "$case_dir/$name.err")"
  # Its failure lines name host paths in TREE, where the watcher's run names the drive's.
  cat "$case_dir/$name.out" "$case_dir/$name.err" | sed -e "s|$tree/|$drive/|g" -e 's/$/\r/' |
    iconv -f UTF-8 -t CP437 >"$case_dir/$name.expected" ||
    fail "the normal run's output is not CP437 text"
}

# reference [TEXT]: the tree after a normal run on a copy of before/ (reference/), and what
# that run showed (normal.expected).
reference() {
  cp -a "$case_dir/before" "$case_dir/reference"
  normal_run "$case_dir/reference" normal "$@"
}

# ---- the watcher ------------------------------------------------------------------------

alive() {
  [ -e "/proc/$1" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat" 2>/dev/null
}

# start_watcher [slow] [OPTION]...: kovisk --watch on the case's drive in the background;
# waits until it watches. "slow": under strace, every fsync of it and its runs takes a
# quarter of a second. Sets watcher_pid (the watcher) and watcher_job (what to wait for).
start_watcher() {
  local slow=
  if [ "${1:-}" = slow ]; then
    slow=1
    shift
  fi
  if [ -n "$slow" ]; then
    # A sanitizer build's leak check cannot work under strace, and would fail the runs.
    (exec strace -f -qq -o /dev/null -e inject=fsync:delay_enter=250000 \
      env -i PATH="$PATH" HOME="$HOME" TZ=UTC SOURCE_DATE_EPOCH="$epoch" ASAN_OPTIONS=detect_leaks=0 \
      KOVISK_DRIVE_C="$drive" GTPATH='C:\GT' "$kovisk" --watch "$@") \
      2>"$case_dir/watch.err" &
  else
    (exec env -i PATH="$PATH" HOME="$HOME" TZ=UTC SOURCE_DATE_EPOCH="$epoch" \
      KOVISK_DRIVE_C="$drive" GTPATH='C:\GT' "$kovisk" --watch "$@") 2>"$case_dir/watch.err" &
  fi
  watcher_job=$!
  echo "$watcher_job" >>"$work/pids"
  watcher_pid=$watcher_job
  local i
  for ((i = 0; i < 100; i++)); do
    if [ -n "$slow" ]; then watcher_pid=$(pgrep -P "$watcher_job" 2>/dev/null || true); fi
    if [ -n "$watcher_pid" ] && grep -q "^kovisk: watching " "$case_dir/watch.err"; then return 0; fi
    alive "$watcher_job" || fail "kovisk --watch ended at its start"
    sleep 0.1
  done
  fail "kovisk --watch did not say in 10 seconds that it watches"
}

# stop_watcher: the watcher still runs, and on SIGTERM it ends by that signal (as a run
# does) within 10 seconds, having said nothing more.
stop_watcher() {
  if ! alive "$watcher_pid"; then
    problem "kovisk --watch no longer runs after the requests"
    return 0
  fi
  local said i status=0
  said=$(wc -l <"$case_dir/watch.err")
  kill -TERM "$watcher_pid"
  for ((i = 0; i < 100; i++)); do
    alive "$watcher_pid" || break
    sleep 0.1
  done
  alive "$watcher_pid" && fail "kovisk --watch did not end within 10 seconds of SIGTERM"
  wait "$watcher_job" || status=$?
  [ "$status" -eq 143 ] || problem "kovisk --watch ended with status $status on SIGTERM, not by the signal (143)"
  [ "$(wc -l <"$case_dir/watch.err")" -eq "$said" ] ||
    problem "kovisk --watch said more on SIGTERM: $(tail -n +$((said + 1)) "$case_dir/watch.err")"
}

# check_watcher_said LINE...: the watcher's standard error is its "watching" line and then
# these lines, each request's ID written as ID; a request's lines share one ID, the requests'
# IDs differ.
check_watcher_said() {
  {
    printf 'kovisk: watching C:\\GT\\KOVISK.RUN (host path %s) for the host'"'"'s event\n' "$run_file"
    printf '%s\n' "$@"
  } >"$case_dir/watch.expected"
  sed -E 's/request [0-9]{23} /request ID /' "$case_dir/watch.err" >"$case_dir/watch.seen"
  cmp -s "$case_dir/watch.seen" "$case_dir/watch.expected" ||
    problem "the watcher did not say what it should (< expected, > said):
$(diff "$case_dir/watch.expected" "$case_dir/watch.seen" || true)"
  local ids
  ids=$(grep -oE 'request [0-9]{23} ' "$case_dir/watch.err" | uniq | sort | uniq -d)
  [ -z "$ids" ] || problem "the watcher answered one ID in two requests: $ids"
}

# ---- DOSBox -----------------------------------------------------------------------------

# start_dosbox N LINES: DOSBox in the background on the case's drive with GTPATH=C:\GT and
# the [autoexec] lines LINES, parted by ";"; KOVISK at a line's start stands for
# C:\GT\KOVISK.COM with its output into C:\OUTN.TXT. Every errorlevel from 1 to 9 that holds
# is appended to C:\LEVELN.TXT. Sets dosbox_pid.
start_dosbox() {
  local n=$1 conf="$case_dir/dosbox$1.conf"
  headless_conf "$conf"
  autoexec_lines "$drive" "$2" "$n" >>"$conf"
  timeout -k 5 90 dosbox -conf "$conf" >"$case_dir/dosbox$n.log" 2>&1 &
  dosbox_pid=$!
  echo "$dosbox_pid" >>"$work/pids"
}

# wait_dosbox PID: until that DOSBox ends; it must end well. Meanwhile notes when the
# watcher said it took a request (took_at) and answered it (answered_at), in seconds.
wait_dosbox() {
  local status=0
  took_at='' answered_at=''
  while alive "$1"; do
    if [ -z "$took_at" ] && grep -q '^kovisk: took ' "$case_dir/watch.err" 2>/dev/null; then
      took_at=$EPOCHREALTIME
    fi
    if [ -z "$answered_at" ] && grep -q '^kovisk: answered ' "$case_dir/watch.err" 2>/dev/null; then
      answered_at=$EPOCHREALTIME
    fi
    sleep 0.1
  done
  wait "$1" || status=$?
  [ "$status" -eq 0 ] || fail "DOSBox ended with status $status (124: it did not end in 90 seconds)"
}

# The errorlevel of KOVISK.COM in DOSBox N, from C:\LEVELN.TXT.
errorlevel() { errorlevel_in "$drive/LEVEL$1.TXT"; }

# check_output N EXPECTED: C:\OUTN.TXT holds EXPECTED's bytes.
check_output() {
  if [ ! -f "$drive/OUT$1.TXT" ]; then
    problem "KOVISK.COM wrote no C:\\OUT$1.TXT"
  elif ! cmp -s "$drive/OUT$1.TXT" "$2"; then
    problem "C:\\OUT$1.TXT is not what the host's screen should show (< a normal run, > OUT$1.TXT):
$(diff <(cat -A "$2") <(cat -A "$drive/OUT$1.TXT") || true)"
  fi
}

check_level() {
  [ "$(errorlevel "$1")" = "$2" ] ||
    problem "KOVISK.COM ended with errorlevel $(errorlevel "$1"), not $2"
}

# check_tree TREE: the drive, without KOVISK.COM's output files, is TREE: no KOVISK.RUN
# left and nothing else changed.
check_tree() {
  mkdir -p "$case_dir/dos"
  cp "$drive"/OUT*.TXT "$drive"/LEVEL*.TXT "$case_dir/dos/" 2>/dev/null || true
  rm -f "$drive"/OUT*.TXT "$drive"/LEVEL*.TXT
  diff -r "$1" "$drive" >"$case_dir/tree.diff" 2>&1 ||
    problem "the host's tree is not what it should be (< expected, > the drive):
$(head -c 3000 "$case_dir/tree.diff")"
}

# ---- the cases --------------------------------------------------------------------------

no_watcher='KOVISK: no kovisk --watch took the run within 3 seconds; C:\GT\KOVISK.RUN deleted'

# One DOSBox, one request. VERSION and SAMPLE the sample host (SAMPLE: its options, "-" none);
# SETUP: "no-mm-cnf" removes C:\GT\MM\MM.CNF first, so the run fails; WATCHER: "-" none, or
# its options ("slow" first: under strace); LINES the [autoexec] lines; DIR and TEXT the
# request's; WORD what the watcher answers (DONE, FAILED; "-" no answer); LEVEL the
# errorlevel; MIN the least seconds from the run's being taken to its answer.
# name|version|sample|setup|watcher|lines|dir|text|word|level|min
runs=(
  'plain event, GT 16|16|-|-|--|cd \GT;KOVISK|C:\GT||DONE|0|0'
  'version text 15, GT 15|15|-|-|--|cd \GT;KOVISK 15|C:\GT|15|DONE|0|0'
  'started in another directory|16|-|-|--|cd \GT\NETMAIL;KOVISK|C:\GT\NETMAIL||DONE|0|0'
  'no watcher|16|-|-|-|cd \GT;KOVISK /T:3|C:\GT||-|0|0'
  'a run longer than /T|16|--requests 10|-|slow|cd \GT;KOVISK /T:2|C:\GT||DONE|0|3'
  'failed run, --exit-status|16|-|no-mm-cnf|--exit-status|cd \GT;KOVISK|C:\GT||FAILED|1|0'
  'failed run|16|-|no-mm-cnf|--|cd \GT;KOVISK|C:\GT||FAILED|0|0'
)

run_one() {
  local name version sample setup watcher lines dir text word level min
  IFS='|' read -r name version sample setup watcher lines dir text word level min <<<"$1"
  local -a sample_options=() watcher_options=()
  [ "$sample" = - ] || read -r -a sample_options <<<"$sample"
  new_case "$name" "$version" "${sample_options[@]}"
  [ "$setup" != no-mm-cnf ] || rm "$drive/GT/MM/MM.CNF"
  keep_before
  if [ "$word" = - ]; then
    cp -a "$case_dir/before" "$case_dir/reference"
    printf '%s\r\n' "$no_watcher" >"$case_dir/normal.expected"
  elif [ -n "$text" ]; then
    reference "$text"
  else
    reference
  fi
  if [ "$watcher" != - ]; then
    [ "$watcher" = -- ] || read -r -a watcher_options <<<"$watcher"
    start_watcher "${watcher_options[@]}"
  fi
  start_dosbox 1 "$lines"
  wait_dosbox "$dosbox_pid"
  check_output 1 "$case_dir/normal.expected"
  check_level 1 "$level"
  check_tree "$case_dir/reference"
  if [ "$watcher" != - ]; then
    if [ "$min" -gt 0 ]; then
      if [ -z "$took_at" ] || [ -z "$answered_at" ]; then
        problem "the watcher did not say that it took and answered the run"
      elif ! awk -v a="$took_at" -v b="$answered_at" -v m="$min" 'BEGIN { exit !(b - a >= m) }'; then
        problem "the run was answered $(awk -v a="$took_at" -v b="$answered_at" \
          'BEGIN { printf "%.1f", b - a }') seconds after it was taken, not $min or more"
      fi
    fi
    stop_watcher
    local request="the request ID (DIR $dir, text \"$text\")"
    check_watcher_said "kovisk: took $request" "kovisk: answered $request: $word"
  fi
  end_case
}

# Two nodes at once: two DOSBoxes on the one drive start KOVISK.COM together. The one whose
# request comes second waits for the first's file to go, makes its own, and its run finds
# nothing left to answer, as a second normal run does; the tree is one normal run's.
run_two_nodes() {
  new_case 'two nodes at once' 16
  keep_before
  reference
  cp -a "$case_dir/reference" "$case_dir/again"
  normal_run "$case_dir/again" again
  start_watcher
  start_dosbox 1 'cd \GT;KOVISK /T:30'
  local first=$dosbox_pid
  start_dosbox 2 'cd \GT;KOVISK /T:30'
  wait_dosbox "$first"
  wait_dosbox "$dosbox_pid"
  # Which of them was answered first shows in its transcript.
  local answered=1 n
  grep -q 'Net/Node' "$drive/OUT1.TXT" 2>/dev/null || answered=2
  for n in 1 2; do
    if [ "$n" = "$answered" ]; then
      check_output "$n" "$case_dir/normal.expected"
    else
      check_output "$n" "$case_dir/again.expected"
    fi
    check_level "$n" 0
  done
  check_tree "$case_dir/reference"
  stop_watcher
  local request='the request ID (DIR C:\GT, text "")'
  check_watcher_said "kovisk: took $request" "kovisk: answered $request: DONE" \
    "kovisk: took $request" "kovisk: answered $request: DONE"
  end_case
}

# Requests that DOSBox cannot make, written into KOVISK.RUN from outside while the watcher
# runs: each is answered in place, without a run, with one line that says what is wrong (it
# holds WHAT) and FAILED.
# name|lines before GO (parted by ";")|what the answer's line holds
malformed=(
  'DIR of no root|ID 42;WAIT 600;DIR C:GT;ARG 16|DIR'
  'WAIT of no number|ID 43;WAIT soon;DIR C:\GT;ARG 16|WAIT'
  'no WAIT line|ID 44;DIR C:\GT;ARG 16|WAIT'
  'a drive not mapped|ID 45;WAIT 600;DIR D:\GT;ARG 16|D:\GT'
  'a directory not there|ID 46;WAIT 600;DIR C:\GT\NOPE;ARG 16|C:\GT\NOPE'
  'a file, no directory|ID 47;WAIT 600;DIR C:\GT\NODELIST.BBS;ARG 16|C:\GT\NODELIST.BBS'
  'longer than 1,024 bytes|ID 48;WAIT 600;DIR C:\GT;ARG 16 '"$(printf 'x%.0s' {1..1100})"'|bytes'
)

run_malformed() {
  local level=$1 row name body holds id i answer why line
  new_case "malformed requests, errorlevel $level" 16
  keep_before
  if [ "$level" = 1 ]; then start_watcher --exit-status; else start_watcher; fi
  for row in "${malformed[@]}"; do
    IFS='|' read -r name body holds <<<"$row"
    id=${body#ID }
    id=${id%%;*}
    answer="$case_dir/answer-$id.bin"
    printf 'KOVISK RUN 1;%s;GO;' "$body" | sed 's/;/\r\n/g' >"$case_dir/request-$id.bin"
    cp "$case_dir/request-$id.bin" "$run_file"
    for ((i = 0; i < 100; i++)); do
      tail -c 100 "$run_file" | grep -qa $'^END .*\r$' && break
      sleep 0.1
    done
    cp "$run_file" "$answer"
    rm "$run_file"
    if ! { [ "$(wc -l <"$answer")" = 4 ] &&
      [ "$(sed -n 1p "$answer")" = $'KOVISK ANSWER 1\r' ] &&
      [ "$(sed -n 2p "$answer")" = "ID $id"$'\r' ] &&
      [ "$(sed -n 4p "$answer")" = "END $id $level FAILED"$'\r' ] &&
      sed -n 3p "$answer" | grep -q $'^kovisk --watch: .*\r$' &&
      sed -n 3p "$answer" | grep -qF -- "$holds"; }; then
      problem "$name: KOVISK.RUN was not answered with one line on $holds and END $id $level FAILED:
$(head -c 1500 "$answer" | cat -A)"
    fi
    # The watcher says so, once, with the same words.
    why=$(sed -n '3s/^kovisk --watch: \(.*\)\r$/\1/p' "$answer")
    [ -n "$why" ] || why='(no line on it)'
    local -a lines=()
    # A request that cannot be read is named by its ID alone; one that can, with its DIR and text.
    mapfile -t lines < <(grep -aE "request $id( \(| without)" "$case_dir/watch.err" || true)
    line=${lines[0]:-}
    if [ "${#lines[@]}" != 1 ] ||
      { [[ $line != "kovisk: answered the request $id ("*") without a run: $why" ]] &&
        [[ $line != "kovisk: answered the request $id without a run: $why" ]]; }; then
      problem "$name: the watcher did not say once that it answered without a run: $why:
$(printf '%s\n' "${lines[@]}")"
    fi
  done
  check_tree "$case_dir/before"
  stop_watcher
  [ "$(wc -l <"$case_dir/watch.err")" = $((${#malformed[@]} + 1)) ] ||
    problem "the watcher said more than one line for each request"
  end_case
}

# Four cases at a time (start_case); the reports of the failed ones come at the end.
started=$EPOCHREALTIME
for row in "${runs[@]}"; do start_case run_one "$row"; done
start_case run_two_nodes
start_case run_malformed 0
start_case run_malformed 1

finish_cases
seconds=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d", b - a }')
if [ "$failed_cases" -ne 0 ]; then
  echo "check_watch: $failed_cases of $case_count cases failed ($seconds s)" >&2
  exit 1
fi
echo "check_watch: KOVISK.COM and kovisk --watch handed off and answered as they should in all $case_count cases ($seconds s)"
