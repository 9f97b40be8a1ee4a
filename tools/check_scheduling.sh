#!/usr/bin/env bash
# Checks the shipped scheduling examples: the systemd units with systemd-analyze (when the
# system has it), the crontab line run as written, as cron runs it, on a sample host, and the
# service's command with its environment, which must fail (status 1) when the run fails.
#
#   tools/check_scheduling.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if command -v systemd-analyze >/dev/null 2>&1; then
  mkdir "$work/units"
  for unit in kovisk.service kovisk-watch.service; do
    sed "s#/usr/bin/kovisk#$build_dir/kovisk#" "$source_dir/examples/$unit" >"$work/units/$unit"
  done
  cp "$source_dir/examples/kovisk.timer" "$source_dir/examples/kovisk-failed.service" \
    "$work/units/"
  # The man page is not installed here; the units themselves must verify cleanly, also with
  # the failure unit named.
  sed -i 's/^#OnFailure=/OnFailure=/' "$work/units/kovisk.service"
  grep -q '^OnFailure=kovisk-failed.service$' "$work/units/kovisk.service"
  if ! out=$(systemd-analyze verify --man=no "$work/units/kovisk.service" \
               "$work/units/kovisk.timer" "$work/units/kovisk-failed.service" \
               "$work/units/kovisk-watch.service" 2>&1) ||
     [ -n "$out" ]; then
    echo "systemd-analyze verify: $out" >&2
    exit 1
  fi
  echo "systemd units verify"
fi

# The crontab line with the example's /srv/dosbox moved into the work directory and kovisk
# named by its build path; the rest is run as written. cron's PATH has no /usr/local/bin, so
# the line names the package's kovisk in full.
"$build_dir/kovisk-sample-host" build "$work/srv/dosbox/c" --version 16 >/dev/null
line=$(grep -v '^#' "$source_dir/examples/crontab" | grep -v '^$')
command=$(echo "$line" | cut -d' ' -f6-)
case "$command" in
  *" /usr/bin/kovisk "*) ;;
  *) echo "the crontab line does not name /usr/bin/kovisk in full: $line" >&2; exit 1 ;;
esac
for doc in README.md docs/scheduling.md; do
  grep -qF -- "$line" "$source_dir/$doc" ||
    { echo "$doc does not show the crontab line of examples/crontab: $line" >&2; exit 1; }
done
command=${command//\/srv\/dosbox/$work/srv/dosbox}
command=${command// \/usr\/bin\/kovisk / $build_dir/kovisk }
mkdir "$work/home"
run() {
  (cd "$work/home" && env -i HOME="$work/home" LOGNAME=bbs PATH=/usr/bin:/bin SHELL=/bin/sh \
     /bin/sh -c "$command")
}

first=$(run 2>&1)
case "$first" in
  *"(Msg #"*"  DONE"*) ;;
  *) echo "the first cron run answered nothing: $first" >&2; exit 1 ;;
esac
second=$(run 2>&1)
if [ -n "$second" ]; then
  echo "the second cron run, with nothing to answer, wrote: $second" >&2
  exit 1
fi
log="$work/srv/dosbox/kovisk.log"
test "$(grep -c '^+ .* begin, kovisk ' "$log")" -eq 2
grep -q '^+ .* answered ' "$log"
echo "the crontab line answers the requests, logs them and is silent when there are none"

# The service's command, in its working directory with its environment (a unit file writes a
# backslash twice), on a fresh sample host: status 0 when the run answers its requests, status
# 1 and the transcript when the run fails.
service="$source_dir/examples/kovisk.service"
unit_value() { sed -n "s/^$1=//p" "$service"; }
exec_start=$(unit_value ExecStart)
exec_start=${exec_start//\/srv\/dosbox/$work/srv/dosbox}
exec_start=${exec_start/#\/usr\/bin\/kovisk/$build_dir/kovisk}
directory=$(unit_value WorkingDirectory)
directory=${directory//\/srv\/dosbox/$work/srv/dosbox}
variables=()
while IFS= read -r assignment; do
  assignment=${assignment//\/srv\/dosbox/$work/srv/dosbox}
  variables+=("${assignment//\\\\/\\}")
done < <(unit_value Environment)
rm -rf "$work/srv/dosbox/c" "$work/srv/dosbox/kovisk.log"
"$build_dir/kovisk-sample-host" build "$work/srv/dosbox/c" --version 16 >/dev/null
service_run() {
  # shellcheck disable=SC2086  # ExecStart= is split into words, as systemd splits it
  (cd "$directory" && env -i PATH=/usr/bin:/bin "${variables[@]}" "$@" $exec_start)
}
if ! out=$(service_run 2>&1); then
  echo "the service's run failed: $out" >&2
  exit 1
fi
status=0
out=$(service_run GTPATH='C:\NOSUCH' 2>&1) || status=$?
if [ "$status" -ne 1 ]; then
  echo "the service's run on a host it cannot find ended with status $status, not 1: $out" >&2
  exit 1
fi
case "$out" in
  *"Unable to identify version of GT!"*) ;;
  *) echo "the failed service run did not say why: $out" >&2; exit 1 ;;
esac
echo "the service's run fails its unit (status 1) when the run fails, and only then"

# The watcher's two ways to start, the crontab's @reboot line and kovisk-watch.service, each
# run as written on a fresh sample host: a request written as KOVISK.COM writes it is answered
# in place, and the watcher runs on until it is stopped.
handoff_answers() {
  local host=$1
  shift
  rm -rf "$host" "$work/srv/dosbox/kovisk.log"
  "$build_dir/kovisk-sample-host" build "$host" --version 16 >/dev/null
  "$@" 2>>"$work/watcher.txt" &
  local watcher=$!
  local request='KOVISK RUN 1\r\nID 42\r\nWAIT 600\r\nDIR C:\\GT\r\nARG\r\nGO\r\n'
  local i
  for ((i = 0; i < 100; i++)); do
    grep -q 'for the host.s event' "$work/srv/dosbox/kovisk.log" 2>/dev/null && break
    sleep 0.1
  done
  printf "$request" >"$host/GT/KOVISK.RUN"
  for ((i = 0; i < 300; i++)); do
    tail -c 20 "$host/GT/KOVISK.RUN" | grep -q 'END 42 0 DONE' && break
    sleep 0.1
  done
  kill -0 "$watcher" 2>/dev/null || { echo "the watcher ($*) did not keep running" >&2; exit 1; }
  kill "$watcher"
  wait "$watcher" 2>/dev/null || true
  tail -c 20 "$host/GT/KOVISK.RUN" | grep -q 'END 42 0 DONE' ||
    { echo "the watcher ($*) did not answer: $(cat "$host/GT/KOVISK.RUN")" >&2; exit 1; }
}
reboot_line=$(sed -n 's/^#@reboot //p' "$source_dir/examples/crontab")
[ -n "$reboot_line" ] || { echo "examples/crontab has no @reboot line for the watcher" >&2; exit 1; }
reboot_line=${reboot_line//\/srv\/dosbox/$work/srv/dosbox}
reboot_line=${reboot_line// \/usr\/bin\/kovisk / $build_dir/kovisk }
handoff_answers "$work/srv/dosbox/c" env -i HOME="$work/home" PATH=/usr/bin:/bin SHELL=/bin/sh \
  /bin/sh -c "exec env $reboot_line"
service="$source_dir/examples/kovisk-watch.service"
exec_start=$(unit_value ExecStart)
exec_start=${exec_start//\/srv\/dosbox/$work/srv/dosbox}
exec_start=${exec_start/#\/usr\/bin\/kovisk/$build_dir/kovisk}
variables=()
while IFS= read -r assignment; do
  assignment=${assignment//\/srv\/dosbox/$work/srv/dosbox}
  variables+=("${assignment//\\\\/\\}")
done < <(unit_value Environment)
# shellcheck disable=SC2086  # ExecStart= is split into words, as systemd splits it
handoff_answers "$work/srv/dosbox/c" env -i PATH=/usr/bin:/bin "${variables[@]}" $exec_start
echo "the watcher's @reboot line and kovisk-watch.service answer the host's event"
