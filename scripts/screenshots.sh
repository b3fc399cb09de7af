#!/usr/bin/env bash
# Pictures every screen of Larkspan in a real window under Xvfb, a listing of
# the local computer in each view included. Usage: scripts/screenshots.sh [out-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshots}
cmake -S . -B build -G Ninja > /dev/null
cmake --build build -j2 --target larkspan_screenshots Vantor
mkdir -p "$out"
# 1024 lines high: the banner shows (it hides on screens of 800 lines or less).
xvfb-run -a -s "-screen 0 1280x1024x24" env -u QT_QPA_PLATFORM build/larkspan_screenshots "$out"
