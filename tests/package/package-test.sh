#!/usr/bin/env bash
# The Debian package end to end, as root: built with cpack from a build tree,
# checked (its files, its Depends, the desktop entry, the AppStream data, the
# manual page, the polkit action), installed with apt-get, started under Xvfb
# until its window shows, ended by its Exit button, and purged, after which
# nothing of it is left but the settings store the program made. The package
# never stays installed, whatever fails. Exit 77 (skipped) where it cannot run.
#   package-test.sh BUILD_DIR
set -euo pipefail
build=$1
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "needs root: installs a package"
for tool in cpack dpkg-deb dpkg-shlibdeps apt-get Xvfb xdotool desktop-file-validate \
            appstreamcli man flock; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
# One package test on this machine at a time: build trees may run side by side.
exec 9>/run/lock/tessaline-package-test.lock
flock -w 900 9 || fail "another package test holds /run/lock/tessaline-package-test.lock"
if dpkg-query -W -f='${Status}' tessaline 2>/dev/null | grep -q 'ok installed'; then
  skip "tessaline is installed on this machine; this test would remove it"
fi

# apt-get that waits for another apt or dpkg on this machine to finish.
apt() {
  local log=$1
  shift
  apt-get -y -q -o DPkg::Lock::Timeout=600 "$@" >"$log" 2>&1
}
# Every path of this product's names outside the ephemeral folders.
ours() {
  find /usr /opt /etc /var \( -path /var/tmp -o -path /var/log \) -prune -o \
    \( -iname '*tessaline*' -o -iname '*larkspan*' -o -iname '*vantor*' -o -iname '*corvanta*' \) \
    -print 2>/dev/null | sort
}

work=$(mktemp -d /tmp/tessaline-package.XXXXXX)
# apt reads the package as its own user.
chmod 755 "$work"
xvfb=
program=
cleanup() {
  [ -z "$program" ] || { kill -KILL "$program" 2>/dev/null; wait "$program" 2>/dev/null; } || true
  [ -z "$xvfb" ] || { kill -TERM "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; } || true
  if dpkg-query -W tessaline >/dev/null 2>&1; then
    apt "$work/cleanup.log" purge tessaline || echo "could not purge tessaline" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

echo "== building the package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$work/out/tessaline_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls -R "$work/out"; fail "no $(basename "$deb")"; }
chmod 644 "$deb"

echo "== what it holds"
dpkg-deb -c "$deb" >"$work/listing"
awk '{print $6}' "$work/listing" | sed 's|^\.||; s|/$||' | grep -v '^$' >"$work/contents"
cat "$work/contents"
outside=$(grep -v '^/usr\(/\|$\)' "$work/contents" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
lib=/usr/lib/tessaline
for f in /usr/bin/larkspan $lib/larkspan $lib/larkspan-askpass $lib/vantor-polkit-helper \
         $lib/Plugins/Actions/Vantor.so $lib/Plugins/Core/SshConfig.so \
         $lib/Plugins/Core/KnownHosts.so $lib/Plugins/Core/LocalNetwork.so \
         $lib/ImageList/Computer.png $lib/ImageList/User.png $lib/ImageList/Process.png \
         /usr/share/applications/larkspan.desktop \
         /usr/share/icons/hicolor/scalable/apps/larkspan.svg \
         /usr/share/icons/hicolor/48x48/apps/larkspan.png \
         /usr/share/icons/hicolor/128x128/apps/larkspan.png \
         /usr/share/metainfo/com.corvanta.tessaline.metainfo.xml \
         /usr/share/man/man1/larkspan.1.gz \
         /usr/share/polkit-1/actions/com.corvanta.tessaline.policy; do
  grep -qx "$f" "$work/contents" || fail "the package lacks $f"
done
grep -q ' \./usr/bin/larkspan -> \.\./lib/tessaline/larkspan$' "$work/listing" ||
  fail "/usr/bin/larkspan is not a link to ../lib/tessaline/larkspan"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "Recommends: $(dpkg-deb -f "$deb" Recommends)"
# From the program, its plug-ins and its helpers alike, and what it starts.
for p in openssh-client libc6 libqt6core6 libqt6gui6 libqt6widgets6 libavahi-client3 \
         libsqlite3-0 libsecret-1-0 libssl3; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p"
done
grep -q pkexec <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "pkexec is not recommended"

echo "== its files checked"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/larkspan.desktop" ||
  fail "desktop-file-validate"
grep -qx 'Categories=System;.*' "$work/root/usr/share/applications/larkspan.desktop" ||
  fail "the desktop entry is not in the System category"
appstreamcli validate --no-net --pedantic \
  "$work/root/usr/share/metainfo/com.corvanta.tessaline.metainfo.xml" || fail "appstreamcli"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 \
  -l "$work/root/usr/share/man/man1/larkspan.1.gz" 2>&1 >/dev/null || true)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
helper=$(sed -n 's|.*"org.freedesktop.policykit.exec.path">\(.*\)</annotate>.*|\1|p' \
  "$work/root/usr/share/polkit-1/actions/com.corvanta.tessaline.policy")
[ "$helper" = "$lib/vantor-polkit-helper" ] ||
  fail "the polkit action names '$helper', not the packaged helper"

echo "== installed with apt-get"
ours >"$work/before"
apt "$work/apt.log" install --no-install-recommends "$deb" ||
  { cat "$work/apt.log"; fail "apt-get install"; }
dpkg-query -W -f='${Status}\n' tessaline | grep -qx 'install ok installed' ||
  fail "not installed: $(dpkg-query -W -f='${Status}' tessaline)"
dpkg -L tessaline >"$work/files"
[ "$(man -w larkspan)" = /usr/share/man/man1/larkspan.1.gz ] || fail "man does not find larkspan(1)"
[ "$(env -u DISPLAY /usr/bin/larkspan --version)" = "larkspan $version" ] ||
  fail "/usr/bin/larkspan --version"

echo "== started under Xvfb, ended by its Exit button"
mkfifo "$work/display"
Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp -noreset 8>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 30 number <"$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
display=":$number"
# The user's own settings and run-time folders in the test's folder.
mkdir -m 700 "$work/data" "$work/run" "$work/config" "$work/cache"
DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
  XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
  /usr/bin/larkspan >"$work/larkspan.log" 2>&1 &
program=$!
window=$(DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible \
  --name '^Corvanta Tessaline$' | head -n1) || true
[ -n "$window" ] || { cat "$work/larkspan.log"; fail "no window of /usr/bin/larkspan"; }
kill -0 "$program" || fail "larkspan ended by itself"
echo "window $window on $display"
eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$window")"
# "Exit" is 75 x 25, 6 from the right edge of the bottom bar, which is 35
# high; the window may have been left wider than its default.
DISPLAY=$display xdotool mousemove $((X + WIDTH - 44)) $((Y + HEIGHT - 13)) click 1
timeout 60 tail --pid="$program" -f /dev/null || fail "larkspan did not end by its Exit button"
status=0
wait "$program" || status=$?
program=
[ "$status" = 0 ] || { cat "$work/larkspan.log"; fail "larkspan ended with status $status"; }
for exe in /proc/[0-9]*/exe; do
  case "$(readlink "$exe" 2>/dev/null)" in
    "$lib"/*) fail "a process of the package still runs: ${exe%/exe}" ;;
  esac
done

echo "== purged"
apt "$work/purge.log" purge tessaline || { cat "$work/purge.log"; fail "apt-get purge"; }
! dpkg-query -W -f='${Status}' tessaline 2>/dev/null | grep -q installed || fail "still installed"
left=0
while IFS= read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  # A folder that other packages share may stay, with their files in it.
  if [ -d "$path" ] && [ ! -L "$path" ] && [ -n "$(ls -A "$path")" ] &&
     [[ "$path" != "$lib"* ]]; then
    continue
  fi
  echo "left behind: $path"
  left=1
done <"$work/files"
[ "$left" = 0 ] || fail "files of the package are left"
# What the program made and keeps: the machine-wide settings store.
ours >"$work/after"
made=$(comm -13 "$work/before" "$work/after" | grep -v '^/var/lib/tessaline\(/\|$\)' || true)
[ -z "$made" ] || fail "left behind besides the settings: $made"
echo "the package built, installed, started and went again"
