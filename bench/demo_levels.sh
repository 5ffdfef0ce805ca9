#!/usr/bin/env bash
# The demo levels' cost beside a peer's, run by hand (CI does not run it).
#
# 1. Free-running: each demo level of the game and the peer, Debian's
#    `chromium-bsu` in its menu (windowed 1024x768, no sound; installed with
#    apt-get when missing), run for SECONDS s each (20 by default), one after
#    the other and interleaved, ROUNDS times (1 by default). For each run: CPU
#    milliseconds a frame (all threads, the rasterizer's too), frames a
#    second, the slowest whole second, the largest resident memory and the
#    time from the start to the first presented frame; then the median of
#    each figure over the rounds and its ratio to the peer's.
# 2. The test mode (every frame 1/60 s of game time, as fast as it draws): the
#    frames a second of 600 frames of each level, the start and end left out.
# 3. The players driving, in the test mode (the only mode that takes scripted
#    input): Desert00 with its actors (water, the boat) and Desert01 (dry, the
#    jeep), both players joined by holding fire and firing throughout, each
#    steering a second left, up (player 1 launching a rocket), right and down
#    in turn; frames a second and CPU milliseconds a frame of 600 frames, as
#    in 2 (aim: 60 frames a second). DRIVE_LEVELS=... names other levels.
# Frames are counted by a small preloaded library that stamps every swap. The
# machine's load average is printed with every run, since other work skews the
# figures. BEFORE=path/to/an/older/Korvantide runs that build too, interleaved
# with this one, and prints its figures beside them; BEFORE_TOOL=path/to/its
# kt_demo_data gives it the tree that generator writes (else both read this
# build's tree).
# Without DISPLAY it starts an Xvfb of its own (llvmpipe then draws).
# First it prints the generator's time and the tree's size and file count.
#   bash bench/demo_levels.sh [build-folder]      (ROUNDS=3 SECONDS_EACH=20 LEVELS=... BEFORE=... BEFORE_TOOL=...)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${ROUNDS:-1}
seconds=${SECONDS_EACH:-20}
levels=${LEVELS:-"MainMenu Credits Desert00 Desert01"}
game=$PWD/$build/Korvantide
before=${BEFORE:-}
[ -z "$before" ] || [ -x "$before" ] || { echo "BEFORE=$before is no program" >&2; exit 1; }
before_tool=${BEFORE_TOOL:-}
[ -z "$before_tool" ] || [ -x "$before_tool" ] || { echo "BEFORE_TOOL=$before_tool is no program" >&2; exit 1; }
tool=$PWD/$build/tools/kt_demo_data
peer=/usr/games/chromium-bsu
[ -x "$game" ] && [ -x "$tool" ] || { echo "build the game and kt_demo_data into $build first" >&2; exit 1; }
if [ ! -x "$peer" ]; then
  sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q chromium-bsu >/dev/null
fi

work=$(mktemp -d /tmp/kt_bench_levels.XXXXXX)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 130); do
    [ -e /tmp/.X11-unix/X$n ] && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    break
  done
fi

cc -O2 -shared -fPIC -o "$work/swap_clock.so" bench/swap_clock.c -ldl
# The generator: a fresh tree's time and size (Desert00 is the water level
# with the boat, Desert01 a dry one of tiles with the jeep).
gen_start=$(date +%s.%N)
"$tool" "$work/tree" >/dev/null
gen_end=$(date +%s.%N)
echo "generator: $(echo "scale=1; ($gen_end - $gen_start) / 1" | bc) s, $(find "$work/tree" -type f | wc -l) files," \
  "$(du -sm "$work/tree" | cut -f1) MB (load average $(cut -d' ' -f1-3 /proc/loadavg))"
before_tree=$work/tree
if [ -n "$before_tool" ]; then
  before_tree=$work/tree_before
  "$before_tool" "$before_tree" >/dev/null
fi
mkdir -m 700 "$work/runtime"

# The figures of one run from its swap stamps, start time and time(1) output:
# "cpu-ms-a-frame fps slowest-second rss-MB start-up-s".
figures() {
  local stamps=$1 start=$2 timefile=$3
  read -r user sys rss < <(tail -n 1 "$timefile")
  awk -v start="$start" -v cpu="$(echo "$user + $sys" | bc)" -v rss="$rss" '
    { t[NR] = $1 }
    END {
      if (NR < 2) { print "0 0 0 0 0"; exit }
      first = t[1]; last = t[NR]
      for (i = 1; i <= NR; i++) { s = int(t[i] - first); n[s]++ }
      slow = -1
      for (s = 0; s < int(last - first); s++) if (slow < 0 || n[s] + 0 < slow) slow = n[s] + 0
      printf "%.1f %.1f %d %d %.2f\n", 1000 * cpu / NR, (NR - 1) / (last - first), slow, rss / 1024, first - start
    }' "$stamps"
}

# One free-running run: "game LEVEL", "before LEVEL" or "peer".
run_free() {
  local who=$1 level=${2:-} dir=$work/run
  rm -rf "$dir"
  if [ "$who" != peer ]; then
    if [ "$who" = game ]; then cp -r "$work/tree" "$dir"; else cp -r "$before_tree" "$dir"; fi
    sed -i "s/^StartLevel=.*/StartLevel=$level/" "$dir/Game.ini"
    if [ "$who" = game ]; then set -- "$game"; else set -- "$before"; fi
  else
    mkdir -p "$dir"
    set -- "$peer" -w -v 3 -na
  fi
  local start
  start=$(date +%s.%N)
  (cd "$dir" && HOME=$dir XDG_RUNTIME_DIR=$work/runtime KT_HEADLESS=1 KT_SWAP_LOG=$dir/swaps.txt \
    LD_PRELOAD=$work/swap_clock.so /usr/bin/time -f "%U %S %M" -o "$dir/time.txt" \
    timeout -s TERM -k 5 "$seconds" "$@" >/dev/null 2>&1) || true
  figures "$dir/swaps.txt" "$start" "$dir/time.txt"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print NR ? (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) : 0 }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores; renderer: llvmpipe unless a GPU is found"
echo "free-running, ${seconds} s a run, $rounds round(s): CPU ms/frame, frames/s, slowest second (frames), resident MB, start-up s"
: >"$work/results.txt"
load() { cut -d' ' -f1 /proc/loadavg; }
for r in $(seq "$rounds"); do
  for level in $levels; do
    if [ -n "$before" ]; then
      line=$(run_free before "$level"); echo "before $level $line load $(load)" | tee -a "$work/results.txt"
    fi
    line=$(run_free game "$level"); echo "game $level $line load $(load)" | tee -a "$work/results.txt"
    line=$(run_free peer); echo "peer - $line load $(load)" | tee -a "$work/results.txt"
  done
done

echo "medians and ratios to the peer (game / peer):"
column() { awk -v who="$1" -v lv="$2" -v c="$3" '$1 == who && $2 == lv { print $(c + 2) }' "$work/results.txt" | median; }
names=(cpu_ms_a_frame frames_a_second slowest_second resident_MB start_up_s)
for who in ${before:+before} game; do
  for level in $levels; do
    out="  $who $level:"
    for c in 1 2 3 4 5; do
      g=$(column "$who" "$level" $c); p=$(column peer - $c)
      ratio=$(awk -v g="$g" -v p="$p" 'BEGIN { if (p > 0) printf "%.2f", g / p; else print "-" }')
      out="$out ${names[$c-1]} $g/$p (x$ratio)"
    done
    echo "$out"
  done
done

# The test mode: the difference of a 60- and a 660-frame run leaves start and end out.
run_test() {
  local level=$1 frames=$2 program=$3 tree=$4 dir=$work/run
  rm -rf "$dir"
  cp -r "$tree" "$dir"
  sed -i "s/^StartLevel=.*/StartLevel=$level/" "$dir/Game.ini"
  local start end
  start=$(date +%s.%N)
  (cd "$dir" && XDG_RUNTIME_DIR=$work/runtime KT_HEADLESS=1 KT_TEST_FRAMES=$frames KT_TEST_SKIP_LOADING=1 \
    /usr/bin/time -f "%U %S %M" -o "$dir/time.txt" "$program" >/dev/null 2>&1)
  end=$(date +%s.%N)
  read -r user sys rss <"$dir/time.txt"
  echo "$(echo "$end - $start" | bc) $(echo "$user + $sys" | bc)"
}
# The test-mode rows of `levels` through `runner` (run_test or run_driving),
# each label followed by `what`.
test_mode_rows() {
  local runner=$1 levels=$2 what=$3 r level who program tree w1 c1 w2 c2
  for r in $(seq "$rounds"); do
    for level in $levels; do
      for who in ${before:+before} game; do
        if [ "$who" = game ]; then program=$game tree=$work/tree; else program=$before tree=$before_tree; fi
        read -r w1 c1 < <($runner "$level" 60 "$program" "$tree")
        read -r w2 c2 < <($runner "$level" 660 "$program" "$tree")
        echo "  $who $level$what: $(echo "scale=1; 600 / ($w2 - $w1)" | bc) frames/s, $(echo "scale=1; 1000 * ($c2 - $c1) / 600" | bc) ms CPU/frame, load $(load)"
      done
    done
  done
}
echo "test mode, 600 frames:"
test_mode_rows run_test "$levels" ""
# The input script of the players driving `level` for `frames` frames: player
# 1 ("MouseKeys") holds the left mouse button and steers with the arrow keys,
# player 2 ("KeysOnly") holds Space and steers with W, A, S and D.
drive_script() {
  local level=$1 frames=$2 f at
  at="level $level"
  echo "$at 5 button left down 512 600"
  echo "$at 5 key Space down"
  for ((f = 30; f < frames; f += 240)); do
    echo "$at $f key Left down"; echo "$at $f key A down"
    echo "$at $((f + 60)) key Left up"; echo "$at $((f + 60)) key A up"
    echo "$at $((f + 60)) key Up down"; echo "$at $((f + 60)) key W down"
    echo "$at $((f + 90)) button right down 512 600"; echo "$at $((f + 95)) button right up 512 600"
    echo "$at $((f + 120)) key Up up"; echo "$at $((f + 120)) key W up"
    echo "$at $((f + 120)) key Right down"; echo "$at $((f + 120)) key D down"
    echo "$at $((f + 180)) key Right up"; echo "$at $((f + 180)) key D up"
    echo "$at $((f + 180)) key Down down"; echo "$at $((f + 180)) key S down"
    echo "$at $((f + 240)) key Down up"; echo "$at $((f + 240)) key S up"
  done
}
# A test-mode run (as run_test) with the players driving.
run_driving() {
  local level=$1 frames=$2 program=$3 tree=$4
  drive_script "$level" "$frames" >"$work/drive.txt"
  KT_TEST_INPUT=$work/drive.txt run_test "$level" "$frames" "$program" "$tree"
}
drive_levels=${DRIVE_LEVELS:-"Desert00 Desert01"}
echo "test mode, 600 frames, both players driving and firing (aim: 60 frames/s):"
test_mode_rows run_driving "$drive_levels" " driving"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
