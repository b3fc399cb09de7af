#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang and libFuzzer (in build-fuzz/)
# and runs each for the given time, from its seed corpus fuzz/corpus/<target>/
# and the corpus it grew before (build-fuzz/corpus/<target>/), as many at
# once as there are cores (FUZZ_JOBS to choose).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   default 60 s, every target
#
# A target that finds a crash, a broken invariant, a leak or a time-out
# leaves the input in build-fuzz/artifacts/<target>/ and the script fails;
# keep such inputs as test cases of the area they found a fault in.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2; }
shift $(( $# > 0 ? 1 : 0 ))
jobs=${FUZZ_JOBS:-$(nproc)}
bash scripts/install-deps.sh fuzz

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
out=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSALINE_FUZZ=ON -DTESSALINE_TESTS=OFF -DTESSALINE_BENCH=OFF >/dev/null
cmake --build "$out" --target fuzz -j"$(nproc)"

targets=()
if [ $# -gt 0 ]; then
  for name in "$@"; do
    [ -x "$out/fuzz/bin/$name" ] || { echo "no fuzz target $name in $out/fuzz/bin" >&2; exit 2; }
    targets+=("$name")
  done
else
  for target in "$out"/fuzz/bin/*; do
    [ -x "$target" ] && targets+=("$(basename "$target")")
  done
fi

# One target: its log in build-fuzz/<target>.log, its exit status beside it.
run_target() {
  local name=$1 status=0
  local corpus=$out/corpus/$name artifacts=$out/artifacts/$name
  mkdir -p "$corpus" "$artifacts"
  local seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  "$out/fuzz/bin/$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}" >"$out/$name.log" 2>&1 || status=$?
  echo "$status" >"$out/$name.status"
}

echo "fuzz: ${#targets[@]} targets, $seconds s each, $jobs at once"
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  run_target "$name" &
done
wait

failed=()
for name in "${targets[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$name.log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$out/$name.log")
  echo "$name: ${runs:-?} runs in $seconds s, peak ${rss:-?} MB"
  if [ "$(cat "$out/$name.status")" != 0 ]; then
    failed+=("$name")
    tail -n 40 "$out/$name.log" >&2
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}; inputs in $out/artifacts/, replay one with" \
    "$out/fuzz/bin/<target> <input>" >&2
  exit 1
fi
echo "fuzz: no findings"
