#!/bin/bash
# A search of a folder tree of 100,000 files (100 folders of 1000) for names containing "cat",
# by the search tool's command line beside `find -iname '*cat*'` on the same tree. The tree is
# made here; the figures are the best of RUNS runs (default 5), wall clock and CPU (user +
# system), with the folders in the cache.
#   bench/search/compare.sh BUILD_DIR [RUNS]
set -euo pipefail
BUILD=${1:?build folder}
RUNS=${2:-5}
CLI=$BUILD/src/cli/vistrel-cli
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

python3 - "$WORK/tree" <<'PY'
import os, sys
root = sys.argv[1]
words = ['cat', 'dog', 'bird', 'tree', 'house', 'car', 'Cat', 'sea']
for d in range(100):
    folder = os.path.join(root, 'folder%03d' % d)
    os.makedirs(folder)
    for i in range(1000):
        name = '%s picture %05d.%s' % (words[(d * 7 + i) % 8], i, ['jpg', 'png', 'JPG', 'gif', 'txt'][i % 5])
        open(os.path.join(folder, name), 'w').close()
PY
find "$WORK/tree" > /dev/null

source "$(dirname "$0")/../best_of_runs.sh"

read -r find_wall find_cpu < <(best_of_runs find "$WORK/tree" -iname '*cat*')
read -r ours_wall ours_cpu < <(best_of_runs "$CLI" search --tree "$WORK/tree" --criterion 'cat|contains|Filename')
printf '%-28s %8s %8s\n' "" "wall s" "cpu s"
printf '%-28s %8.3f %8.3f\n' "find -iname '*cat*'" "$find_wall" "$find_cpu"
printf '%-28s %8.3f %8.3f\n' "vistrel-cli search --tree" "$ours_wall" "$ours_cpu"
awk -v a="$ours_wall" -v b="$find_wall" 'BEGIN { printf "ratio (wall): %.2f\n", a / b }'
echo "found: find $(find "$WORK/tree" -iname '*cat*' | wc -l) names (any extension), vistrel-cli" \
  "$("$CLI" search --tree "$WORK/tree" --criterion 'cat|contains|Filename' 2>/dev/null | wc -l) pictures"
if [ -x "$BUILD/bench/search/bench_search" ]; then "$BUILD/bench/search/bench_search"; fi
