#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang and libFuzzer (in build-fuzz/)
# and runs every one of them for the given time, each from its seed corpus
# fuzz/corpus/<target>/ and the corpus it grew before (build-fuzz/corpus/).
#
#   scripts/fuzz.sh [SECONDS]      default 60 s per target
#
# A target that finds a crash, a leak or a time-out leaves the input in
# build-fuzz/artifacts/ and the script fails; keep such inputs as test cases.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: $0 [SECONDS]" >&2; exit 2; }
bash scripts/install-deps.sh fuzz

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
out=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSALINE_FUZZ=ON -DTESSALINE_TESTS=OFF -DTESSALINE_BENCH=OFF >/dev/null
cmake --build "$out" --target fuzz -j"$(nproc)"

failed=()
for target in "$out"/fuzz/bin/*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$out/corpus/$name
  artifacts=$out/artifacts/$name
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "== $name: $seconds s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}" 2>"$out/$name.log"; then
    failed+=("$name")
    tail -n 40 "$out/$name.log" >&2
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|^Done ' \
    "$out/$name.log" || true
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]} (inputs in $out/artifacts/)" >&2
  exit 1
fi
echo "fuzz: no findings"
