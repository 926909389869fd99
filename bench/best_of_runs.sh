# Sourced by the compare scripts under bench/.
# best_of_runs CMD [ARGS...] prints "wall cpu": the best wall-clock and the best CPU (user +
# system) seconds of $RUNS runs of the command, timed by GNU time into "$WORK/time". On a busy
# machine the CPU time is the steadier figure; wall time is what counts with several threads.
# A script that defines before_each_run has it called before every run (outside the timing).
best_of_runs() {
  local best_wall="" best_cpu="" wall cpu
  for _ in $(seq "$RUNS"); do
    if declare -F before_each_run > /dev/null; then before_each_run; fi
    /usr/bin/time -o "$WORK/time" -f "%e %U %S" "$@" > /dev/null 2>&1
    read -r wall cpu < <(awk '{print $1, $2 + $3}' "$WORK/time")
    best_wall=$(awk -v a="$wall" -v b="$best_wall" 'BEGIN { print (b == "" || a < b) ? a : b }')
    best_cpu=$(awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  echo "$best_wall $best_cpu"
}
