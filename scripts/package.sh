#!/usr/bin/env bash
# Builds the Debian package of Larkspan: a release build of the program alone
# in build-package/, then cpack. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALINE_TESTS=OFF \
  -DTESSALINE_BENCH=OFF >/dev/null
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack -G DEB >/dev/null)
ls "$PWD"/build-package/package/tessaline_*.deb
