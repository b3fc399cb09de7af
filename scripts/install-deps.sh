#!/usr/bin/env bash
# Installs everything Tessaline needs to build, test and run on Debian 12.
#   install-deps.sh [fuzz]   with "fuzz": also clang and libFuzzer (scripts/fuzz.sh)
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
packages=(
  build-essential cmake ninja-build pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libssl-dev libavahi-client-dev
  openssh-client openssh-server pssh sudo
  procps util-linux passwd iproute2
  dbus-daemon avahi-daemon avahi-utils
  polkitd pkexec
  xvfb xauth imagemagick fonts-dejavu-core openbox xdotool
  x11-utils zenity
  xrdp tigervnc-standalone-server freerdp2-x11
  libsecret-1-dev gnome-keyring
  dpkg-dev file man-db desktop-file-utils appstream librsvg2-bin
  shellcheck
)
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
