#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a given time, seeded with the test
# fixtures: scripts/fuzz.sh SECONDS [TARGET...]   (default: every fuzz_* target)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVISTREL_FUZZ=ON -DVISTREL_TESTS=OFF -DVISTREL_BENCH=OFF >/dev/null
# Named targets are built alone; with none, every target is.
if [ $# -gt 0 ]; then cmake --build "$build" -j "$(nproc)" --target "$@"; else cmake --build "$build" -j "$(nproc)"; fi
# fontconfig keeps one-time allocations that LeakSanitizer would report on the first text drawn.
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find "$build/fuzz" -type f -executable -name 'fuzz_*' -printf '%f\n' | sort)
fi
for t in "${targets[@]}"; do
  exe=$(find "$build/fuzz" -type f -executable -name "$t" | head -n 1)
  corpus="$root/fuzz-corpus/$t"
  mkdir -p "$corpus"
  echo "== $t for ${seconds}s"
  "$exe" -max_total_time="$seconds" -artifact_prefix="$corpus/" "$corpus" "$root/tests/data" 2>&1 | tail -n 3
done
