#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz, -DDBGATE_FUZZ=ON) and runs every
# target for the given number of seconds (default 600), several at once, from the seeds
# in tests/fuzz/corpus. What the runs find grows build-fuzz/fuzz-run/corpus; an input
# that breaks a target is kept in build-fuzz/fuzz-run/findings and fails the run.
#   bash scripts/fuzz.sh        # a long run
#   bash scripts/fuzz.sh 12     # the short run of scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-600}
bash scripts/deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDBGATE_FUZZ=ON \
  -DDBGATE_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets
# The ODBC driver manager loads under this build's sanitizer.
build-fuzz/tests/fuzz/check_odbc_load
run=build-fuzz/fuzz-run
mkdir -p "$run/findings"
export secs run
# One target: its own working corpus first (new inputs go there), the seeds after it.
fuzz_one() {
  local t=$1 dict=()
  [ "$t" = sqlgate ] || [ "$t" = markers ] && dict=(-dict=tests/fuzz/sql.dict)
  mkdir -p "$run/corpus/$t"
  if ! "build-fuzz/tests/fuzz/fuzz_$t" "$run/corpus/$t" "tests/fuzz/corpus/$t" "${dict[@]}" \
      -max_total_time="$secs" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$run/findings/$t-" -print_final_stats=1 >"$run/$t.log" 2>&1; then
    echo "fuzz_$t found something (input in $run/findings, log $run/$t.log):"
    grep -E "ERROR|broken promise|SUMMARY|^    #[0-9] " "$run/$t.log" | head -30
    return 1
  fi
  echo "fuzz_$t: $(grep -o 'Done [0-9]* runs' "$run/$t.log"), no finding"
}
export -f fuzz_one
printf '%s\n' dbinitrc pwdecode ini registry markers dbcspro namelist sqlgate |
  xargs -P "${FUZZ_PARALLEL:-4}" -I{} bash -c 'fuzz_one {}'
