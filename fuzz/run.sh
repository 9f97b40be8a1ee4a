#!/usr/bin/env bash
# Builds the fuzz targets, replays every committed corpus input, then runs each target for a
# fixed number of inputs from a fixed seed, so that a run is repeatable. Any finding (a crash,
# a leak, undefined behaviour, an unexpected exception, a broken property) fails the script
# and leaves its input in $BUILD/findings/.
#
#   fuzz/run.sh [TARGET...]
#
# Settings, from the environment:
#   BUILD        build directory (build-fuzz)
#   FUZZ_JOBS    targets fuzzed at the same time (4)
#   FUZZ_SEED    libFuzzer's -seed (1)
#   FUZZ_SCALE   percent of each target's number of runs (100); 0 only builds and replays
#   FUZZ_BUDGET  seconds that each target may fuzz at most (600); a target that reaches it
#                stops early, which makes that run no longer repeatable
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build-fuzz}
jobs=${FUZZ_JOBS:-4}
seed=${FUZZ_SEED:-1}
scale=${FUZZ_SCALE:-100}
budget=${FUZZ_BUDGET:-600}

# Inputs per target at FUZZ_SCALE=100, the slowest first: with four targets at a time the whole
# run takes about ten minutes on the CI machine.
order=(whole_run report_body echo_table bag_consolidation line_reader message_header gtmdir
       schedule control_table nodelist version_file)
declare -A runs=(
  [whole_run]=180000
  [report_body]=450000
  [echo_table]=300000
  [bag_consolidation]=800000
  [line_reader]=1000000
  [message_header]=600000
  [gtmdir]=1000000
  [schedule]=600000
  [control_table]=1000000
  [nodelist]=1000000
  [version_file]=900000
)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKOVISK_FUZZ=ON -DKOVISK_WERROR=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$jobs"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=("${order[@]}")
fi
for t in "${targets[@]}"; do
  [ -n "${runs[$t]:-}" ] || { echo "fuzz/run.sh: no target $t" >&2; exit 2; }
  [ -d "fuzz/corpus/$t" ] || { echo "fuzz/run.sh: no corpus for $t" >&2; exit 2; }
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
findings=$build/findings
logs=$build/fuzz-logs
rm -rf "$build/fuzz-work" "$logs"
mkdir -p "$findings" "$logs"

# Replays the committed inputs first: a finding that joined the corpus stays fixed.
failed=0
for t in "${targets[@]}"; do
  if ! "$build/fuzz/$t" -runs=1 "fuzz/corpus/$t"/* >"$logs/$t.replay.log" 2>&1; then
    echo "REPLAY FAILED: $t (see $logs/$t.replay.log)"
    tail -n 30 "$logs/$t.replay.log"
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "corpus replayed: ${targets[*]}"
if [ "$scale" -eq 0 ]; then exit 0; fi

# fuzz_one TARGET: fuzzes a scratch copy of the corpus, so the tree stays as it is.
fuzz_one() {
  local t=$1 n=$((${runs[$1]} * scale / 100))
  local work=$build/fuzz-work/$t
  mkdir -p "$work"
  cp "fuzz/corpus/$t"/* "$work/"
  if "$build/fuzz/$t" -seed="$seed" -runs="$n" -max_total_time="$budget" -timeout=10 \
      -rss_limit_mb=2048 -dict=fuzz/kovisk.dict -print_final_stats=1 \
      -artifact_prefix="$findings/$t-" \
      "$work" >"$logs/$t.log" 2>&1; then
    local done
    done=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$t.log" | grep -o '[0-9]*$')
    if [ "${done:-0}" -lt "$n" ]; then
      echo "ok: $t (stopped by FUZZ_BUDGET after $done of $n runs: not repeatable)"
    else
      echo "ok: $t ($n runs)"
    fi
  else
    echo "FINDING: $t (see $logs/$t.log and $findings/)"
    tail -n 40 "$logs/$t.log"
    return 1
  fi
}

pids=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  fuzz_one "$t" &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=1
done
if [ "$failed" -ne 0 ]; then
  echo "fuzz/run.sh: findings in $findings" >&2
  exit 1
fi
echo "fuzz/run.sh: no findings"
