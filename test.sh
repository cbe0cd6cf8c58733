#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit suites and the end-to-end tests (build/),
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), the thread tests under
# ThreadSanitizer (build-tsan/), and each libFuzzer target briefly (build-fuzz/, clang).
#   ./test.sh            everything
#   ./test.sh quick      build/ only
set -uo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
fuzz_seconds=${BRC_FUZZ_SECONDS:-15}

scripts/install-deps || exit 1

passed=0; failed=0; status=0
summary() {  # summary LOGFILE: adds a ctest log's counts to the totals
  local line total nfail
  line=$(grep -E '[0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  if [ -z "$line" ]; then
    grep -q 'No tests were found' "$1" || status=1
    return
  fi
  nfail=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + total - nfail)); failed=$((failed + nfail))
}
configure_build() {  # configure_build DIR [cmake args...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null || return 1
  ninja -C "$dir" -j "$jobs" | grep -vE '^\[[0-9]+/[0-9]+\] ' ; return "${PIPESTATUS[0]}"
}
run_ctest() {  # run_ctest DIR [ctest args...]
  local dir=$1; shift
  local log; log=$(mktemp)
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600 "$@" 2>&1 | tee "$log" | grep -vE '^ *([0-9]+/[0-9]+ Test +#[0-9]+: .* Passed|Start +[0-9]+: )'
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  summary "$log"; rm -f "$log"
}

echo "== build/ (unit and end-to-end tests)"
configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo || exit 1
run_ctest build

if [ "${1:-}" != "quick" ]; then
  echo "== build-asan/ (AddressSanitizer, UndefinedBehaviorSanitizer)"
  configure_build build-asan -DCMAKE_BUILD_TYPE=Debug -DBRC_SANITIZE=ON -DBRC_BENCH=OFF || exit 1
  # The programs of this build keep every library they close loaded to the end (platform/keeploaded.cpp):
  # the leak check at exit still finds what a library such as the GL driver holds, whichever driver the
  # machine has, while a block the engine loses fails the run.
  # intercept_tls_get_addr=0: the check does not read dynamic TLS records; its tracer crashed on the stale
  # record of a library unloaded while the program ran (a window-mode switch did that before libraries were
  # kept; the C library still unloads modules of its own past that dlclose). The engine keeps nothing in
  # dynamic TLS.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
    run_ctest build-asan

  echo "== build-tsan/ (ThreadSanitizer: the sound and input threads' tests)"
  configure_build build-tsan -DCMAKE_BUILD_TYPE=Debug -DBRC_TSAN=ON -DBRC_BENCH=OFF || exit 1
  TSAN_OPTIONS=halt_on_error=1 run_ctest build-tsan -R 'ThreadTest\.'

  echo "== build-fuzz/ (libFuzzer, ${fuzz_seconds}s a target)"
  CC=clang CXX=clang++ configure_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRC_FUZZ=ON -DBRC_BENCH=OFF || exit 1
  for f in build-fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f"); corpus=build-fuzz/corpus/$name; mkdir -p "$corpus"
    seeds=fuzz/seeds/${name#fuzz_}
    args=("$corpus"); [ -d "$seeds" ] && args+=("$seeds")
    if "$f" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=0 "${args[@]}" >"build-fuzz/$name.log" 2>&1; then
      echo "fuzz: $name ok"; passed=$((passed + 1))
    else
      echo "fuzz: $name FAILED"; tail -n 40 "build-fuzz/$name.log"; failed=$((failed + 1)); status=1
    fi
  done
fi

echo
echo "all: $passed passed, $failed failed"
exit $status
