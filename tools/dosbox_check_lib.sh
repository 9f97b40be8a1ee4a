# shellcheck shell=bash disable=SC2154 # check_name and work are set by the check that sources this
# Sourced by the DOSBox checks (tools/check_dosbox.sh, check_kovisk_com.sh, check_watch.sh):
# what each needs to run a real DOSBox headless on a drive of its own, and to run its cases
# side by side. The check sets
# check_name (its name in what it says) before it sources this, and defines fail MESSAGE
# before it calls write_default_conf.

# skip REASON: ends the check as skipped (77), or failed (1) when KOVISK_REQUIRE_DOSBOX=1 says
# it must run.
skip() {
  if [ "${KOVISK_REQUIRE_DOSBOX:-}" = 1 ]; then
    echo "$check_name: $1, and KOVISK_REQUIRE_DOSBOX=1 needs it" >&2
    exit 1
  fi
  echo "$check_name: skipped: $1"
  exit 77
}

# require_dosbox: skips the check when dosbox is not installed.
require_dosbox() {
  command -v dosbox >/dev/null 2>&1 || skip "dosbox is not installed (Debian: apt-get install dosbox)"
}

# write_default_conf: the configuration DOSBox itself writes, as default.conf in the working
# directory (DOSBox writes it into HOME too when it finds none there).
write_default_conf() {
  timeout 60 dosbox -c "config -writeconf default.conf" -c exit >dosbox.log 2>&1 ||
    fail "dosbox could not write its configuration: $(tail -5 dosbox.log)"
  [ -s default.conf ] || fail "dosbox wrote no configuration with config -writeconf"
  grep -q '^\[autoexec\]' default.conf || fail "DOSBox's configuration has no [autoexec] section"
}

# headless_conf FILE: default.conf with no display, sound or MIDI device and no wait after an
# error, as FILE; its [autoexec] section is last, for the lines that follow.
headless_conf() {
  sed -e 's/^output=.*/output=surface/' -e 's/^nosound=.*/nosound=true/' \
    -e 's/^mpu401=.*/mpu401=none/' -e 's/^mididevice=.*/mididevice=none/' \
    -e 's/^waitonerror=.*/waitonerror=false/' default.conf >"$1"
}

# autoexec_lines DRIVE LINES N: the [autoexec] lines of a run on the host directory DRIVE as
# C: with GTPATH=C:\GT: LINES parted by ";", where KOVISK and RUNTAIL at a line's start stand
# for C:\GT\KOVISK.COM and C:\T\RUNTAIL.COM with the output into C:\OUTN.TXT; then every
# errorlevel from 1 to 9 that holds appended to C:\LEVELN.TXT, and exit.
autoexec_lines() {
  local line level
  local -a lines=()
  printf '%s\n' "mount c \"$1\"" 'SET GTPATH=C:\GT' 'c:'
  IFS=';' read -r -a lines <<<"$2"
  for line in "${lines[@]}"; do
    case $line in
    KOVISK*) echo "C:\\GT\\KOVISK.COM${line#KOVISK} > C:\\OUT$3.TXT" ;;
    RUNTAIL*) echo "C:\\T\\RUNTAIL.COM${line#RUNTAIL} > C:\\OUT$3.TXT" ;;
    *) echo "$line" ;;
    esac
  done
  for ((level = 1; level <= 9; level++)); do
    echo "if errorlevel $level echo $level >> C:\\LEVEL$3.TXT"
  done
  echo exit
}

# errorlevel_in FILE: the errorlevel that the lines of autoexec_lines wrote into FILE (0 when
# there is none).
errorlevel_in() {
  local level
  level=$(tr -cd '0-9\n' <"$1" 2>/dev/null | sort -n | tail -1)
  echo "${level:-0}"
}

# The cases of a check run four at a time, each in a shell of its own that leaves a mark in
# $work when it passed; case_count counts them.
case_count=0

# start_case COMMAND...: runs COMMAND as the next case, once fewer than four others run.
start_case() {
  local log="$work/result-$case_count"
  case_count=$((case_count + 1))
  (
    "$@"
    touch "$log.passed"
  ) >"$log.log" 2>&1 &
  while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n || true; done
}

# finish_cases: waits for every case, shows the report of each that failed on standard error,
# and sets failed_cases to their number.
finish_cases() {
  local pid n
  for pid in $(jobs -p); do wait "$pid" || true; done
  failed_cases=0
  for ((n = 0; n < case_count; n++)); do
    if [ ! -f "$work/result-$n.passed" ]; then
      cat "$work/result-$n.log" >&2
      failed_cases=$((failed_cases + 1))
    fi
  done
}
