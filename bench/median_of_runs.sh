# Sourced by the compare scripts under bench/.
# timed_run LABEL CMD [ARGS...] runs the command once, timed by GNU time, and appends "wall cpu"
# (cpu = user + system seconds) to "$WORK/LABEL.times". Callers interleave the runs of the
# commands they compare, so that a change of load on a shared machine hits both sides alike.
# median_of LABEL prints the median wall and the median cpu of the label's runs.
# A script that defines before_each_run has it called before every run (outside the timing).
timed_run() {
  local label=$1
  shift
  if declare -F before_each_run > /dev/null; then before_each_run; fi
  /usr/bin/time -o "$WORK/time" -f "%e %U %S" "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  awk '{print $1, $2 + $3}' "$WORK/time" >> "$WORK/$label.times"
}

median_of() {
  local file="$WORK/$1.times"
  local wall cpu
  wall=$(cut -d' ' -f1 "$file" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')
  cpu=$(cut -d' ' -f2 "$file" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')
  echo "$wall $cpu"
}

# The load average and the number of cores, for the report beside the figures.
machine_load() { echo "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"; }
