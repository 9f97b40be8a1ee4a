#!/usr/bin/env bash
# Checks the shipped scheduling examples: the systemd units with systemd-analyze (when the
# system has it), and the crontab line run as written, as cron runs it, on a sample host.
#
#   tools/check_scheduling.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if command -v systemd-analyze >/dev/null 2>&1; then
  mkdir "$work/units"
  sed "s#/usr/bin/kovisk#$build_dir/kovisk#" "$source_dir/examples/kovisk.service" \
    >"$work/units/kovisk.service"
  cp "$source_dir/examples/kovisk.timer" "$work/units/"
  # The man page is not installed here; the units themselves must verify cleanly.
  if ! out=$(systemd-analyze verify --man=no "$work/units/kovisk.service" \
               "$work/units/kovisk.timer" 2>&1) || [ -n "$out" ]; then
    echo "systemd-analyze verify: $out" >&2
    exit 1
  fi
  echo "systemd units verify"
fi

# The crontab line with the example's /srv/dosbox moved into the work directory and kovisk
# named by its build path; the rest is run as written.
"$build_dir/kovisk-sample-host" build "$work/srv/dosbox/c" --version 16 >/dev/null
line=$(grep -v '^#' "$source_dir/examples/crontab" | grep -v '^$')
command=$(echo "$line" | cut -d' ' -f6-)
command=${command//\/srv\/dosbox/$work/srv/dosbox}
command=${command// kovisk / $build_dir/kovisk }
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
