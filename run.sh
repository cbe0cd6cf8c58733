#!/usr/bin/env bash
# Installs what is missing, builds, makes the sample game and plays it in a window.
#   ./run.sh            the sample game (build/sample/), with its own settings in build/sample-config/
#   ./run.sh GAMEDIR    another game folder, with the settings that exist for it (~/.config/Nolt/BRIARCHORUS.reg)
# The environment reaches the program as it is: without a sound card, SDL_AUDIODRIVER=dummy ./run.sh plays
# silently (with no audio device at all the program says so and ends); BRIARCHORUS_DEPTH=16, 15, 24 or 32
# runs the display at that depth.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
scripts/install-deps
cmake -S . -B build -G Ninja >/dev/null
if ! ninja -C build -j "$(nproc)" sample-tools >build/run-build.log 2>&1; then
  cat build/run-build.log >&2
  echo "run.sh: the build failed" >&2
  exit 1
fi
if [ $# -ge 1 ]; then
  game=$(cd "$1" && pwd)
else
  game=$(sample/make-sample.sh build)
  export XDG_CONFIG_HOME=$root/build/sample-config
fi
cd "$game"
exec "$root/build/briarchorus"
