#!/bin/sh
# Lays out sample hosts of the sizes sysops have and times kovisk against the I/O floor on each.
#
#   bench/run_bench.sh BUILD_DIR [RUNS]
#
# Every host has 33,699 nodes, 197 echoes, 600 control records and 20,000 messages (in 2,000
# version-16 bundles, or 20,000 version-15 text files). The sizes, as
# "REQUESTS:NODES:VERSION:MESSAGES" (BENCH_SIZES picks others; VERSION may be left out for 16,
# MESSAGES for 20,000), are 1, 10, 100, 1,000 and 4,000 requests of version 16, 1 and 1,000 of
# version 15, 1,000 of version 16 with a nodelist twice as large, and 1 and 1,000 requests in a
# base of 32,767 messages, the most the format's message numbers allow.
#
# For each size kovisk and the floor run in pairs on one working copy of the host (so both meet
# the same directories on the disk), which is brought back to the pristine host and synced
# before each run; the one goes first that went second in the pair before. Runs of a few
# milliseconds scatter most, so a size of up to 10 requests runs 16 * RUNS pairs (default RUNS
# 5), one of up to 999 requests 8 * RUNS, the others RUNS. kovisk-timed-run takes each run's
# wall time by the monotonic clock, to the microsecond. Prints the median wall time, CPU time
# (user + system) and peak memory of each, and the median and the quartiles of the
# kovisk/floor ratios of the wall times of each pair (a pair runs within a second, so it shares
# the disk's load of the moment); every run's figures stay in results/ beside the hosts. Then
# `kovisk --overview --html` on a host of 500 downlinks with 6,000 control records and the same
# nodelist, RUNS times: it writes nothing of the host, so it has no floor.
#
# The hosts lie in BUILD_DIR/bench-hosts, or in the directory BENCH_HOSTS names: keep them on
# a real disk (a sync on tmpfs costs nothing, so the floor would measure nothing).
set -eu

if [ "$#" -lt 1 ]; then
  echo "usage: bench/run_bench.sh BUILD_DIR [RUNS]" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
runs=${2:-5}
hosts=${BENCH_HOSTS:-"$build_dir/bench-hosts"}
sizes=${BENCH_SIZES:-"1:33699:16 10:33699:16 100:33699:16 1000:33699:16 4000:33699:16
  1:33699:15 1000:33699:15 1000:67398:16 1:33699:16:32767 1000:33699:16:32767"}
sample_host="$build_dir/kovisk-sample-host"
kovisk="$build_dir/kovisk"
floor="$build_dir/kovisk-io-floor"
timed_run="$build_dir/kovisk-timed-run"
for tool in "$sample_host" "$kovisk" "$floor" "$timed_run"; do
  [ -x "$tool" ] || { echo "bench: $tool is not built" >&2; exit 1; }
done
mkdir -p "$hosts"

# Fixed date and clock, so every run writes the same bytes.
export SOURCE_DATE_EPOCH=1709647629
date_text=03-05-2024
export LC_ALL=C

# listing DIR: every entry under DIR, a line each, sorted: its path and kind, and for all but
# directories its size, mode and modification time (a directory's time moves with every name
# made in it).
listing() {
  (cd "$1" && find . -mindepth 1 \( -type d -printf '%p d %m\n' \) -o -printf '%p %y %s %m %T@\n') |
    sort
}

# restore: brings the working copy $copy back to the pristine host $pristine, whose listing is
# in $hosts/pristine.txt and whose paths are in $hosts/paths.txt: what a run made that the
# pristine host does not have is removed, and what it changed or removed is written back in
# place, with its times and mode, then synced. A copy that still differs is laid down afresh.
# Nothing is removed that a run did not make: ext4 makes every new file (a work file) step
# past the inodes freed in the last minutes, so a restore that freed thousands of them would
# make the next run slower than the one before it.
restore() {
  listing "$copy" >"$hosts/now.txt"
  comm -13 "$hosts/pristine.txt" "$hosts/now.txt" | grep -v ' d ' | cut -d ' ' -f 1 | sort |
    comm -23 - "$hosts/paths.txt" | (cd "$copy" && xargs -r rm -f)
  comm -23 "$hosts/pristine.txt" "$hosts/now.txt" | grep -v ' d ' | cut -d ' ' -f 1 |
    (cd "$pristine" && xargs -r cp -p --parents -t "$copy")
  listing "$copy" >"$hosts/now.txt"
  if ! cmp -s "$hosts/pristine.txt" "$hosts/now.txt"; then
    rm -rf "$copy"
    cp -a "$pristine" "$copy"
  fi
  sync
}

# timed LABEL DIR COMMAND...: runs COMMAND in the host in DIR and appends
# "wall cpu rss_kib" to LABEL's file.
timed() {
  label=$1
  dir=$2
  shift 2
  (cd "$dir" && GTPATH='C:\GT' KOVISK_DRIVE_C="$dir" "$timed_run" "$hosts/$label.txt" "$@")
}

# quantile FILE COLUMN Q: the value at the Q-th quantile (0.5 the median) of that column.
quantile() {
  sort -g -k "$2" "$1" | awk -v c="$2" -v q="$3" '{ v[NR] = $c } END {
    i = int(q * (NR - 1) + 1.5); print v[i < 1 ? 1 : (i > NR ? NR : i)] }'
}

median() {  # median FILE COLUMN
  quantile "$1" "$2" 0.5
}

# The bytes of the files under DIR.
bytes_under() {
  find "$1" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'
}

mkdir -p "$hosts/results"
printf '%-28s %9s %9s %5s %9s %8s %8s %6s %6s %5s\n' "host" "kovisk ms" "floor ms" "ratio" \
  "quartiles" "kov cpu" "flr cpu" "kov MB" "flr MB" "pairs"
for size in $sizes; do
  requests=${size%%:*}
  rest=${size#*:}
  nodes=${rest%%:*}
  version=16
  messages=20000
  if [ "$rest" != "$nodes" ]; then
    rest=${rest#*:}
    version=${rest%%:*}
    [ "$rest" = "$version" ] || messages=${rest#*:}
  fi
  name="host-$requests-$nodes-v$version"
  [ "$messages" = 20000 ] || name="$name-m$messages"
  pristine="$hosts/$name"
  if [ ! -d "$pristine" ]; then
    "$sample_host" build "$pristine" --version "$version" --nodes "$nodes" --echoes 197 \
      --control-records 600 --messages "$messages" --requests "$requests" --seed 1 \
      --date "$date_text" >/dev/null
  fi
  listing "$pristine" >"$hosts/pristine.txt"
  cut -d ' ' -f 1 "$hosts/pristine.txt" | sort >"$hosts/paths.txt"
  copy="$hosts/run"
  rm -rf "$copy"
  cp -a "$pristine" "$copy"
  # A first kovisk run warms the caches and tells how many bytes a reply is: version 16 adds
  # them to the bundle, which the floor rewrites with as many more bytes; version 15 writes
  # them as the message's whole text, as the floor does.
  rm -f "$hosts/warmup.txt"
  before=$(bytes_under "$copy/GT/NETMAIL/GTMSGS")
  timed warmup "$copy" "$kovisk"
  if [ "$version" = 15 ]; then
    listing "$copy" >"$hosts/now.txt"
    reply_bytes=$(comm -13 "$hosts/pristine.txt" "$hosts/now.txt" | grep '\.MSG f ' |
      awk '{ s += $3; n++ } END { print (n ? int(s / n) : 0) }')
  else
    after=$(bytes_under "$copy/GT/NETMAIL/GTMSGS")
    reply_bytes=$(((after - before) / requests))
  fi
  pairs=$runs
  [ "$requests" -ge 1000 ] || pairs=$((runs * 8))
  [ "$requests" -gt 10 ] || pairs=$((runs * 16))
  rm -f "$hosts/kovisk.txt" "$hosts/floor.txt" "$hosts/ratio.txt"
  i=0
  while [ "$i" -lt "$pairs" ]; do
    # Which of the two goes first changes from pair to pair, so that neither always meets
    # the disk just after the other.
    if [ $((i % 2)) -eq 0 ]; then
      restore
      timed kovisk "$copy" "$kovisk"
      restore
      timed floor "$copy" "$floor" "$copy" "$reply_bytes"
    else
      restore
      timed floor "$copy" "$floor" "$copy" "$reply_bytes"
      restore
      timed kovisk "$copy" "$kovisk"
    fi
    i=$((i + 1))
  done
  paste -d ' ' "$hosts/kovisk.txt" "$hosts/floor.txt" |
    awk '{ printf "%.4f\n", ($4 > 0 ? $1 / $4 : 0) }' >"$hosts/ratio.txt"
  for what in kovisk floor ratio; do cp "$hosts/$what.txt" "$hosts/results/$name-$what.txt"; done
  awk -v n="$requests req, $nodes nodes, v$version" \
    -v kw="$(median "$hosts/kovisk.txt" 1)" -v fw="$(median "$hosts/floor.txt" 1)" \
    -v kc="$(median "$hosts/kovisk.txt" 2)" -v fc="$(median "$hosts/floor.txt" 2)" \
    -v km="$(median "$hosts/kovisk.txt" 3)" -v fm="$(median "$hosts/floor.txt" 3)" \
    -v r="$(median "$hosts/ratio.txt" 1)" -v r1="$(quantile "$hosts/ratio.txt" 1 0.25)" \
    -v r3="$(quantile "$hosts/ratio.txt" 1 0.75)" -v p="$pairs" 'BEGIN {
      printf "%-28s %9.1f %9.1f %5.2f %4.2f-%4.2f %8.1f %8.1f %6.1f %6.1f %5d\n", n, kw * 1000,
             fw * 1000, r, r1, r3, kc * 1000, fc * 1000, km / 1024, fm / 1024, p }'
done
rm -rf "$hosts/run"

# The sysop's overview: every downlink's report figures at once, and the page.
name=overview-500-33699
pristine="$hosts/$name"
if [ ! -d "$pristine" ]; then
  "$sample_host" build "$pristine" --nodes 33699 --echoes 197 --control-records 6000 \
    --messages 2000 --requests 500 --seed 1 --date "$date_text" >/dev/null
fi
rm -rf "$hosts/run"
cp -a "$pristine" "$hosts/run"
rm -f "$hosts/overview.txt" "$hosts/warmup.txt"
timed warmup "$hosts/run" "$kovisk" --overview --html "$hosts/overview.html"
i=0
while [ "$i" -lt "$runs" ]; do
  timed overview "$hosts/run" "$kovisk" --overview --html "$hosts/overview.html"
  i=$((i + 1))
done
awk -v n="overview --html, 500 nodes" -v w="$(median "$hosts/overview.txt" 1)" \
  -v c="$(median "$hosts/overview.txt" 2)" -v m="$(median "$hosts/overview.txt" 3)" 'BEGIN {
    printf "%-28s %9.1f %9s %5s %9s %8.1f %8s %6.1f %6s\n", n, w * 1000, "-", "-", "-",
           c * 1000, "-", m / 1024, "-" }'
rm -rf "$hosts/run"
rm -f "$hosts/overview.html" "$hosts/warmup.txt" "$hosts/now.txt" "$hosts/pristine.txt" \
  "$hosts/paths.txt" \
  "$hosts/kovisk.txt" "$hosts/floor.txt" "$hosts/ratio.txt" "$hosts/overview.txt"

