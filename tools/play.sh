#!/usr/bin/env bash
# Sets up a fresh machine, builds the game, writes the demo data and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh build
if [ -x build/tools/kt_demo_data ]; then
  build/tools/kt_demo_data data
fi
mkdir -p data && cd data
exec ../build/Korvantide
