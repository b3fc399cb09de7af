#!/usr/bin/env bash
# Installs what is needed, builds Larkspan and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALINE_TESTS=OFF -DTESSALINE_BENCH=OFF
cmake --build build -j"$(nproc)"
exec build/larkspan "$@"
