#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs the whole test
# suite; then builds again with AddressSanitizer and UndefinedBehaviorSanitizer and runs it there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen

# Optimised without full debug info keeps the two builds inside CI's time on two cores.
"$root/scripts/setup.sh" "$root/build-test" -DVISTREL_WERROR=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
ctest --test-dir "$root/build-test" -j "$(nproc)" --output-on-failure

"$root/scripts/setup.sh" "$root/build-asan" -DVISTREL_WERROR=ON -DVISTREL_SANITIZE=ON -DVISTREL_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" -j "$(nproc)" --output-on-failure
