#!/bin/sh
# Lays out large sample hosts and times kovisk against the I/O floor on each.
#
#   bench/run_bench.sh BUILD_DIR [RUNS]
#
# For each size (100, 1,000 and 4,000 requests in a host of 33,699 nodes, 197 echoes, 600
# control records and 20,000 messages in 2,000 version-16 bundles; then 1,000 requests with a
# nodelist twice as large) kovisk and the floor run RUNS times each (default 5), in pairs: before
# each pair two fresh copies of the pristine host are laid down, then the two run one right
# after the other, each on its own copy, the one first that went second in the pair before. Prints the median wall time, CPU
# time (user + system) and peak memory of each, and the median of the kovisk/floor ratios of the
# wall times of each pair of runs (a pair runs back to back, so it shares the disk's load of the
# moment). Then `kovisk --overview --html` on a host of 500 downlinks with 6,000 control
# records and the same nodelist, RUNS times: it writes nothing of the host, so it has no floor.
# The hosts lie in BUILD_DIR/bench-hosts, or in the directory BENCH_HOSTS names: keep them on
# a real disk (a sync on tmpfs costs nothing, so the floor would measure nothing). BENCH_SIZES
# picks other sizes, as "REQUESTS:NODES ..." (default "100:33699 1000:33699 4000:33699
# 1000:67398").
set -eu

if [ "$#" -lt 1 ]; then
  echo "usage: bench/run_bench.sh BUILD_DIR [RUNS]" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
runs=${2:-5}
hosts=${BENCH_HOSTS:-"$build_dir/bench-hosts"}
sizes=${BENCH_SIZES:-"100:33699 1000:33699 4000:33699 1000:67398"}
sample_host="$build_dir/kovisk-sample-host"
kovisk="$build_dir/kovisk"
floor="$build_dir/kovisk-io-floor"
time_tool=/usr/bin/time
[ -x "$time_tool" ] || { echo "bench: $time_tool (GNU time) is needed" >&2; exit 1; }
mkdir -p "$hosts"

# Fixed date and clock, so every run writes the same bytes.
export SOURCE_DATE_EPOCH=1709647629
date_text=03-05-2024

# restore NAME: two fresh copies of the pristine host, in $hosts/run-a and $hosts/run-b, both on
# the disk before a pair of runs begins, so that the two runs of a pair follow each other at
# once.
restore() {
  rm -rf "$hosts/run-a" "$hosts/run-b"
  cp -a "$hosts/$1" "$hosts/run-a"
  cp -a "$hosts/$1" "$hosts/run-b"
  sync
}

# timed LABEL DIR COMMAND...: runs COMMAND in the host in DIR and appends "wall cpu rss_kb" to
# LABEL's file.
timed() {
  label=$1
  dir=$2
  shift 2
  (cd "$dir" && GTPATH='C:\GT' KOVISK_DRIVE_C="$dir" \
    "$time_tool" -o "$hosts/time.txt" -f "%e %U %S %M" "$@" >/dev/null)
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$hosts/time.txt" >>"$hosts/$label.txt"
}

median() {  # median FILE COLUMN
  sort -n -k "$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

printf '%-28s %9s %9s %6s %9s %9s %9s %9s\n' "host" "kovisk s" "floor s" "ratio" \
  "kov cpu" "flr cpu" "kov MB" "flr MB"
for size in $sizes; do
  requests=${size%%:*}
  nodes=${size##*:}
  name="host-$requests-$nodes"
  if [ ! -d "$hosts/$name" ]; then
    "$sample_host" build "$hosts/$name" --nodes "$nodes" --echoes 197 --control-records 600 \
      --messages 20000 --requests "$requests" --seed 1 --date "$date_text"
  fi
  # A first kovisk run warms the caches and tells how much a reply adds to its bundle: the
  # floor adds as many bytes to every text it rewrites, so both write the same amount.
  restore "$name"
  before=$(cat "$hosts/run-a/GT/NETMAIL/GTMSGS"/* | wc -c)
  timed warmup "$hosts/run-a" "$kovisk"
  after=$(cat "$hosts/run-a/GT/NETMAIL/GTMSGS"/* | wc -c)
  report_bytes=$(((after - before) / requests))
  rm -f "$hosts/kovisk.txt" "$hosts/floor.txt" "$hosts/warmup.txt" "$hosts/ratio.txt"
  i=0
  while [ "$i" -lt "$runs" ]; do
    # Which of the two goes first changes from pair to pair, so that neither always meets
    # the disk just after a restore.
    restore "$name"
    if [ $((i % 2)) -eq 0 ]; then
      timed kovisk "$hosts/run-a" "$kovisk"
      timed floor "$hosts/run-b" "$floor" "$hosts/run-b" "$report_bytes"
    else
      timed floor "$hosts/run-a" "$floor" "$hosts/run-a" "$report_bytes"
      timed kovisk "$hosts/run-b" "$kovisk"
    fi
    i=$((i + 1))
  done
  paste -d ' ' "$hosts/kovisk.txt" "$hosts/floor.txt" |
    awk '{ printf "%.4f\n", ($4 > 0 ? $1 / $4 : 0) }' >"$hosts/ratio.txt"
  ratio=$(median "$hosts/ratio.txt" 1)
  kw=$(median "$hosts/kovisk.txt" 1)
  fw=$(median "$hosts/floor.txt" 1)
  kc=$(median "$hosts/kovisk.txt" 2)
  fc=$(median "$hosts/floor.txt" 2)
  km=$(median "$hosts/kovisk.txt" 3)
  fm=$(median "$hosts/floor.txt" 3)
  awk -v n="$requests req, $nodes nodes" -v kw="$kw" -v fw="$fw" -v kc="$kc" -v fc="$fc" \
    -v km="$km" -v fm="$fm" -v r="$ratio" 'BEGIN {
      printf "%-28s %9.2f %9.2f %6.2f %9.2f %9.2f %9.1f %9.1f\n", n, kw, fw, r, kc, fc,
             km / 1024, fm / 1024 }'
done
rm -rf "$hosts/run-a" "$hosts/run-b"

# The sysop's overview: every downlink's report figures at once, and the page.
name=overview-500-33699
if [ ! -d "$hosts/$name" ]; then
  "$sample_host" build "$hosts/$name" --nodes 33699 --echoes 197 --control-records 6000 \
    --messages 2000 --requests 500 --seed 1 --date "$date_text"
fi
restore "$name"
rm -f "$hosts/overview.txt"
timed warmup "$hosts/run-a" "$kovisk" --overview --html "$hosts/overview.html"
i=0
while [ "$i" -lt "$runs" ]; do
  timed overview "$hosts/run-a" "$kovisk" --overview --html "$hosts/overview.html"
  i=$((i + 1))
done
awk -v n="overview --html, 500 nodes" -v w="$(median "$hosts/overview.txt" 1)" \
  -v c="$(median "$hosts/overview.txt" 2)" -v m="$(median "$hosts/overview.txt" 3)" 'BEGIN {
    printf "%-28s %9.2f %9s %6s %9.2f %9s %9.1f %9s\n", n, w, "-", "-", c, "-", m / 1024, "-" }'
rm -rf "$hosts/run-a" "$hosts/run-b" "$hosts/overview.html" "$hosts/warmup.txt"
