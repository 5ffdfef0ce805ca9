#!/usr/bin/env bash
# Sets up a fresh machine and runs every test: the suite, the fuzz targets, and the
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export KT_HEADLESS=1
root=$(pwd)

bash tools/build.sh build
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 600

# The demo data: every file reads back through the engine's readers (the tool
# fails otherwise), and two runs into two folders give the same bytes.
rm -rf build/demo-data-check
build/tools/kt_demo_data build/demo-data-check/first
build/tools/kt_demo_data build/demo-data-check/second
diff -r build/demo-data-check/first build/demo-data-check/second
# The test overlay: two runs give the same bytes, and every file of the normal
# tree that the overlay does not replace keeps its bytes.
build/tools/kt_demo_data build/demo-data-check/test-first --test
build/tools/kt_demo_data build/demo-data-check/test-second --test
diff -r build/demo-data-check/test-first build/demo-data-check/test-second
python3 - build/demo-data-check/first build/demo-data-check/test-first <<'PY'
import filecmp, os, sys
normal, test = sys.argv[1], sys.argv[2]
# What the overlay writes over a campaign level.
replaced = {"Level.txt", "Enemies.txt", "Landscape.txt"}
bad = []
for folder, _, files in os.walk(normal):
    for name in files:
        a = os.path.join(folder, name)
        b = os.path.join(test, os.path.relpath(a, normal))
        if name.endswith(".log") or (name in replaced and "Levels" in folder):
            continue
        if not os.path.exists(b) or not filecmp.cmp(a, b, shallow=False):
            bad.append(os.path.relpath(a, normal))
if bad:
    print("the test overlay changed files of the normal tree:", *bad, sep="\n  ")
    sys.exit(1)
PY

# Fuzz targets, all at once; each runs for the seconds its source names ("fuzz-seconds: N").
CC=clang CXX=clang++ bash tools/build.sh build-fuzz -DKT_FUZZ=ON -DKT_TESTS=OFF -DKT_BENCH=OFF
pids=()
names=()
for src in fuzz/fuzz_*.cpp; do
  [ -e "$src" ] || continue
  name=$(basename "$src" .cpp)
  secs=$(grep -oE 'fuzz-seconds: [0-9]+' "$src" | grep -oE '[0-9]+' || echo 20)
  corpus="build-fuzz/corpus/$name"
  rm -rf "$corpus"; mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  (cd build-fuzz && "./fuzz/$name" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 "corpus/$name" >"$name.log" 2>&1) &
  pids+=($!); names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz target ${names[$i]} found a fault:"; tail -40 "build-fuzz/${names[$i]}.log"; failed=1
  else
    echo "fuzz target ${names[$i]}: clean"
  fi
done
[ $failed -eq 0 ] || exit 1

# The whole suite again under the sanitizers; any report fails the run.
# The leak checker does not follow __tls_get_addr: its record of the driver's
# dynamic thread-local blocks can hold a stale entry at exit, on which its
# thread-stopping tracer crashes (depending on the program's layout). Our own
# thread-locals are static TLS and are scanned all the same.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
bash tools/build.sh build-asan -DKT_SANITIZE=ON -DKT_BENCH=OFF
ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 900

# The threaded level load under ThreadSanitizer: the one test program of the
# loading screen, its tests only; any report fails the run.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKT_TSAN=ON -DKT_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target test_world
TSAN_OPTIONS="halt_on_error=1:exitcode=66" KT_HEADLESS=1 build-tsan/tests/test_world --gtest_filter='LEVEL_LOADER_RUN.*'
