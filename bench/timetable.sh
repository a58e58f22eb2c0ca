#!/bin/sh
# The running-time calculation on the longest line: what it adds to a compile
# (the compile runs it for its warnings) against the compile without it, and
# the timetable command from compiled files.
#
#   bench/timetable.sh [BUILD_DIR]
#
# BUILD_DIR holds a built `compactor` (default: build). The line is
# bench/gen_line.sh 1000000 (1000000 m, 50 timed stations, 49 legs). The
# four commands run in one hyperfine run, RUNS times each (default 30,
# WARMUP 3):
#   without   compactor compile line.txt service.txt --dir out
#             -Wno-timetable-infeasible -Wno-braking-distance (no calculation)
#   with      the same with -Wtimetable-margin: the calculation runs, and
#             gives no warning on this line (no leg is tight)
#   warnings  compactor compile line.txt service.txt --dir out: the
#             calculation and its default warnings (none on this line)
#   timetable compactor timetable --compiled out --json
# The calculation alone is the median of "with" less that of "without".
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
build=${1:-$bench_repo/build}
build=$(cd "$build" && pwd)
exe="$build/compactor"
runs=${RUNS:-30}
warmup=${WARMUP:-3}
[ -x "$exe" ] || { echo "$0: no compactor in $build" >&2; exit 2; }
command -v hyperfine >/dev/null 2>&1 || { echo "$0: hyperfine is needed (apt-get install hyperfine)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/compactor-timetable-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
sh "$here/gen_line.sh" 1000000 "$work"
mkdir -p "$work/out"
cd "$work"
"$exe" compile line.txt service.txt --dir out 2>/dev/null || true

hyperfine -N -i --style none --warmup "$warmup" --runs "$runs" --export-json "$work/times.json" \
  "'$exe' compile line.txt service.txt --dir out -Wno-timetable-infeasible -Wno-braking-distance" \
  "'$exe' compile line.txt service.txt --dir out -Wno-timetable-infeasible -Wno-braking-distance -Wtimetable-margin" \
  "'$exe' compile line.txt service.txt --dir out" \
  "'$exe' timetable --compiled out --json" >/dev/null

without=$(median_of "$work/times.json" 0)
with=$(median_of "$work/times.json" 1)
warned=$(median_of "$work/times.json" 2)
timetable=$(median_of "$work/times.json" 3)
warnings=$("$exe" compile line.txt service.txt --dir out 2>&1 >/dev/null | grep -c 'warning:' || true)

echo "line:        1000000 m (bench/gen_line.sh), $runs runs per command (hyperfine medians)"
awk -v a="$without" -v b="$with" -v w="$warned" -v t="$timetable" -v n="$warnings" 'BEGIN {
  printf "compile without the calculation: %8.2f ms\n", a * 1000
  printf "compile with it, no warning:     %8.2f ms\n", b * 1000
  printf "the calculation alone:           %8.2f ms  (%.2f of the compile without it)\n", (b - a) * 1000, (b - a) / a
  printf "compile with its %d warnings:  %8.2f ms\n", n, w * 1000
  printf "timetable --compiled --json:     %8.2f ms\n", t * 1000
}'
