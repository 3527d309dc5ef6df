#!/usr/bin/env bash
# Builds Thrummo and runs its whole test suite, the way CI does:
#   1. build/       release build with debug info; every test, the real-time
#                   ones (label "realtime") against a private PulseAudio
#                   daemon started here (scripts/realtime-sink.sh)
#   2. build-asan/  AddressSanitizer + UndefinedBehaviorSanitizer; every test
#                   but the real-time ones
#   3. build-tsan/  ThreadSanitizer, the Qt-free sound library only; the tests
#                   labelled "sound"
#   4. build-fuzz/  clang with libFuzzer, ASan and UBSan: the sample loader and
#                   the mixer behind it, fuzzed for a minute from seed WAVs and
#                   the kept regressions in fuzz/regressions/
# Builds are incremental.  Exits non-zero if any build or test fails.
#
# Environment: THRUMMO_JOBS (default: nproc), THRUMMO_TEST_TIMEOUT (seconds a
# single test may take, default 300), THRUMMO_SINK_DIR (the test daemon's
# folder, default ${TMPDIR:-/tmp}/thrummo-sink-test), THRUMMO_FUZZ_SECONDS
# (how long the fuzz target runs, default 60).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)"
cd "$ROOT"
source scripts/common.sh

JOBS="${THRUMMO_JOBS:-$(nproc)}"
TIMEOUT="${THRUMMO_TEST_TIMEOUT:-300}"
# Its own daemon, apart from the one scripts/run.sh starts for the program.
export THRUMMO_SINK_DIR="${THRUMMO_SINK_DIR:-${TMPDIR:-/tmp}/thrummo-sink-test}"

stage() { printf '\n==== %s (%ds) ====\n' "$*" "$SECONDS"; }

stage "packages"
bash scripts/deps.sh

cleanup() {
  bash "$ROOT/scripts/realtime-sink.sh" stop >/dev/null 2>&1 || true
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Sanitizer settings, also in force while building: gtest_discover_tests runs
# every test program once after linking it.
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/scripts/tsan.supp"
export QT_QPA_PLATFORM=offscreen

# ThreadSanitizer of GCC 12 cannot map its shadow memory when the kernel
# randomises more than 28 bits of mmap addresses; run it without ASLR then.
TSAN_RUN=()
if (($(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28) > 28)) &&
  setarch "$(uname -m)" -R true 2>/dev/null; then
  TSAN_RUN=(setarch "$(uname -m)" -R)
fi

FAILED=()       # what failed, for the closing summary
SUMMARIES=()    # ctest's summary line of each run
PASSED=0 FAILS=0 SKIPPED=0

# build NAME DIR [cmake options...]: configures and builds DIR; a failing
# target does not stop the others, so that every error shows.  Its tests do
# not run after a failure (they could be left from an earlier build).
build() {
  local name=$1 dir=$2
  shift 2
  stage "$name: configure and build in $dir"
  if configure "$dir" -DTHRUMMO_BUILD_TESTS=ON "$@" &&
    "${RUN_PREFIX[@]}" cmake --build "$dir" -j "$JOBS" -- -k 0; then
    return 0
  fi
  FAILED+=("$name build")
  return 1
}

# run_ctest NAME DIR NO_TESTS(error|ignore) [ctest options...]
# Runs ctest, shows its output and records its summary line.
run_ctest() {
  local name=$1 dir=$2 no_tests=$3 rc=0 log summary total failed skipped disabled
  shift 3
  log="$dir/ctest-$(tr ' /' '--' <<<"$name").log"
  stage "$name: ctest $*"
  "${RUN_PREFIX[@]}" ctest --test-dir "$dir" --output-on-failure --timeout "$TIMEOUT" \
    --no-tests="$no_tests" "$@" 2>&1 | tee "$log" || rc=$?
  summary="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)"
  if [[ -n "$summary" ]]; then
    total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")"
    failed="$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")"
    # ctest counts skipped tests in its total, disabled ones not.
    skipped="$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" || true)"
    disabled="$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Disabled\)$' "$log" || true)"
    PASSED=$((PASSED + total - failed - skipped))
    FAILS=$((FAILS + failed))
    SKIPPED=$((SKIPPED + skipped + disabled))
    SUMMARIES+=("$name: $summary")
  elif ((rc == 0)); then
    SUMMARIES+=("$name: no tests")
  else
    SUMMARIES+=("$name: ctest ended without a summary (exit $rc)")
  fi
  if ((rc != 0)); then
    FAILED+=("$name tests")
    return 1
  fi
}

RUN_PREFIX=()

# 1. Release build with debug info, and the real-time sink.
build "release" build "${RELEASE_FLAGS[@]}" &&
  built=1 || built=0

stage "real-time sink"
if bash scripts/realtime-sink.sh start && bash scripts/realtime-sink.sh check; then
  eval "$(bash scripts/realtime-sink.sh env)"
else
  FAILED+=("real-time sink")
fi

if ((built)); then
  # The real-time tests run after the others and one at a time, so that no
  # other test loads the machine while they measure.
  run_ctest "release" build error -j "$JOBS" -LE '^realtime$' || true
  run_ctest "release realtime" build ignore -j 1 -L '^realtime$' || true
fi

# 2. ASan + UBSan; -O1 with assertions on.
SAN_FLAGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g"
  -DTHRUMMO_BUILD_BENCH=OFF)
if build "asan" build-asan "${SAN_FLAGS[@]}" -DTHRUMMO_SANITIZE=address -DTHRUMMO_WITH_QT=ON; then
  run_ctest "asan" build-asan error -j "$JOBS" -LE '^realtime$' || true
fi

# 3. TSan on the Qt-free sound library.
RUN_PREFIX=("${TSAN_RUN[@]}")
if build "tsan" build-tsan "${SAN_FLAGS[@]}" -DTHRUMMO_SANITIZE=thread -DTHRUMMO_WITH_QT=OFF; then
  run_ctest "tsan" build-tsan error -j "$JOBS" -L '^sound$' -LE '^realtime$' || true
  run_ctest "tsan realtime" build-tsan ignore -j 1 -L '^sound$' -L '^realtime$' || true
fi
RUN_PREFIX=()

# 4. The fuzz target: a hang (an input running over 10 s), a crash, a
# sanitizer report or sound beyond full scale fails; libFuzzer leaves the
# input in build-fuzz/artifacts/, to be kept in fuzz/regressions/.
FUZZ_SECONDS="${THRUMMO_FUZZ_SECONDS:-60}"
FUZZ_FLAGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g"
  -DTHRUMMO_BUILD_FUZZ=ON -DTHRUMMO_SANITIZE=address -DTHRUMMO_WITH_QT=OFF -DTHRUMMO_BUILD_TESTS=OFF
  -DTHRUMMO_BUILD_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
stage "fuzz: configure and build in build-fuzz"
if configure build-fuzz "${FUZZ_FLAGS[@]}" &&
  cmake --build build-fuzz -j "$JOBS" --target fuzz_wav_load fuzz_make_seeds; then
  stage "fuzz: the sample loader for ${FUZZ_SECONDS} s"
  rm -rf build-fuzz/corpus build-fuzz/artifacts
  mkdir -p build-fuzz/corpus build-fuzz/artifacts
  if build-fuzz/fuzz/fuzz_make_seeds build-fuzz/corpus &&
    (cd build-fuzz && ASAN_OPTIONS=detect_leaks=1 ./fuzz/fuzz_wav_load -max_total_time="$FUZZ_SECONDS" \
      -timeout=10 -rss_limit_mb=2048 -artifact_prefix=artifacts/ -print_final_stats=1 \
      corpus "$ROOT/fuzz/regressions" 2>&1 | tail -n 20; exit "${PIPESTATUS[0]}"); then
    SUMMARIES+=("fuzz: no hang, crash or sound beyond full scale in ${FUZZ_SECONDS} s")
  else
    FAILED+=("fuzz")
    SUMMARIES+=("fuzz: failed; the input is in build-fuzz/artifacts/: $(ls build-fuzz/artifacts 2>/dev/null | tr '\n' ' ')")
  fi
else
  FAILED+=("fuzz build")
fi

stage "summary"
for s in "${SUMMARIES[@]}"; do echo "$s"; done
if ((${#FAILED[@]})); then
  echo "FAILED: ${FAILED[*]}"
fi
echo "total: $PASSED passed, $FAILS failed, $SKIPPED skipped"
((${#FAILED[@]} == 0))
