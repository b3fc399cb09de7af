#!/usr/bin/env bash
# A small network of this machine's own for the browser plug-ins' tests, made
# for one command and removed after it, also when the command fails.
#
#   lab.sh -- COMMAND...
#
# Two network namespaces, A and B, joined by a veth pair (192.0.2.1 in A,
# 192.0.2.2 in B, IPv4 only). Each has a system D-Bus of its own and an
# avahi-daemon that uses the veth only; A publishes an ssh service
# (_ssh._tcp, port 22) and an sftp one (_sftp-ssh._tcp, port 2222) for the host
# tslab-pub.local, and an ssh service for a host whose name ssh would read as
# a user and a host, admin@tslab-pub.local (which no browser may list).
#
# COMMAND runs as root in B, with B's bus as the system bus, in a mount
# namespace of its own: root's home (from the password database) and
# /etc/ssh are empty tmpfs folders for the test to fill, and /etc/hosts and
# /etc/resolv.conf are copies; the resolver names a server on the veth that
# never answers. TESSALINE_LAB holds the lab's folder.
#
# Exit status: COMMAND's, or 77 (skipped) when not root, a tool is missing or
# the kernel offers no network namespaces.
set -euo pipefail

[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "usage: $0 -- COMMAND..." >&2; exit 2; }

skip() { echo "lab: skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root"
for tool in unshare nsenter mount ip dbus-daemon avahi-daemon avahi-publish; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done

prefix=/tmp/tessaline-lab-
state=$prefix$$
ns_a=tslab-$$-a
ns_b=tslab-$$-b
veth_a=tslab$$a
veth_b=tslab$$b
dead_resolver=192.0.2.53
pids=()

# Labs whose script died without cleaning up (killed by a time-out): their
# processes are found by the folder on their command line or by namespace.
sweep_stale() {
    local dir pid proc ns
    for dir in "$prefix"*; do
        [ -d "$dir" ] || continue
        pid=${dir#"$prefix"}
        [[ $pid =~ ^[0-9]+$ ]] || continue
        if [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q 'lab\.sh'; then
            continue
        fi
        for proc in /proc/[0-9]*; do
            tr '\0' ' ' <"$proc/cmdline" 2>/dev/null | grep -q -F -- "$dir/" &&
                kill -KILL "${proc#/proc/}" 2>/dev/null || true
        done
        for ns in "tslab-$pid-a" "tslab-$pid-b"; do
            if ip netns list | grep -q -w -- "$ns"; then
                ip netns pids "$ns" | xargs -r kill -KILL 2>/dev/null || true
                ip netns del "$ns" 2>/dev/null || true
            fi
        done
        rm -rf "$dir"
    done
}

cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do
        # A daemon that forked itself away is no child of ours: await its exit.
        wait "$pid" 2>/dev/null || while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    done
    ip netns del "$ns_a" 2>/dev/null || true
    ip netns del "$ns_b" 2>/dev/null || true
    rm -rf "$state"
}

# start_logged NAME TEXT COMMAND...: starts COMMAND with its output in
# $state/NAME.log and returns once it has printed a line holding TEXT; fails
# when it ends or stays silent for 20 s before that.
start_logged() {
    local name=$1 text=$2 line fd
    local fifo=$state/$name.fifo
    shift 2
    mkfifo "$fifo"
    "$@" >"$fifo" 2>&1 &
    pids+=($!)
    exec {fd}<"$fifo"
    while IFS= read -r -t 20 line <&"$fd"; do
        printf '%s\n' "$line" >>"$state/$name.log"
        if [[ $line == *"$text"* ]]; then
            cat <&"$fd" >>"$state/$name.log" &
            pids+=($!)
            exec {fd}<&-
            return 0
        fi
    done
    exec {fd}<&-
    echo "lab: $name did not start:" >&2
    cat "$state/$name.log" >&2 || true
    return 1
}

sweep_stale
mkdir -m 0755 "$state"
trap cleanup EXIT
trap 'exit 130' INT TERM

home=$(getent passwd 0 | cut -d: -f6)
[ -n "$home" ] && [ -d "$home" ] || skip "root has no home folder"

ip netns add "$ns_a" 2>/dev/null || skip "no network namespaces here"
ip netns add "$ns_b"
ip link add "$veth_a" netns "$ns_a" type veth peer name "$veth_b" netns "$ns_b"
ip -n "$ns_a" addr add 192.0.2.1/24 dev "$veth_a"
ip -n "$ns_b" addr add 192.0.2.2/24 dev "$veth_b"
ip -n "$ns_a" link set lo up
ip -n "$ns_b" link set lo up
ip -n "$ns_a" link set "$veth_a" up
ip -n "$ns_b" link set "$veth_b" up
# The resolver's address leads to a link address nobody has: its queries
# leave and are never answered, not even refused.
ip -n "$ns_b" neigh add "$dead_resolver" lladdr 02:00:00:00:00:53 dev "$veth_b" nud permanent

for side in a b; do
    mkdir "$state/$side"
    cat >"$state/$side/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$state/$side/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
    # --fork returns once the bus listens, and prints the daemon's PID.
    pids+=("$(dbus-daemon --config-file="$state/$side/bus.conf" --fork --print-pid)")
done

declare -A host=([a]=tslab-pub [b]=tslab-browse) ns=([a]=$ns_a [b]=$ns_b)
declare -A veth=([a]=$veth_a [b]=$veth_b)
for side in a b; do
    cat >"$state/$side/avahi.conf" <<CONF
[server]
host-name=${host[$side]}
domain-name=local
use-ipv4=yes
use-ipv6=no
allow-interfaces=${veth[$side]}
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
CONF
    # Its own tmpfs on /run and /etc/avahi: pid file, socket and static
    # services stay apart from any other avahi-daemon of the machine.
    start_logged "avahi-$side" "Server startup complete" \
        env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$state/$side/bus" \
        nsenter --net="/run/netns/${ns[$side]}" -- unshare --mount --propagation private -- \
        sh -c 'mount -t tmpfs lab /run && mount -t tmpfs lab /etc/avahi &&
               mkdir /run/avahi-daemon /etc/avahi/services &&
               exec avahi-daemon --no-drop-root --no-chroot --no-rlimits --no-proc-title -f "$0"' \
        "$state/$side/avahi.conf"
done

for service in "_ssh._tcp 22" "_sftp-ssh._tcp 2222"; do
    # shellcheck disable=SC2086
    start_logged "publish-${service%% *}" "Established under name" \
        env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$state/a/bus" \
        avahi-publish -s "Tessaline lab ${service%% *}" $service
done
hostile=admin@tslab-pub.local
start_logged publish-hostile-address "Established under name" \
    env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$state/a/bus" avahi-publish -a -R "$hostile" 192.0.2.1
start_logged publish-hostile "Established under name" \
    env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$state/a/bus" \
    avahi-publish -s -H "$hostile" "Tessaline lab hostile" _ssh._tcp 22

cp /etc/hosts "$state/hosts"
printf 'nameserver %s\noptions timeout:6 attempts:1\n' "$dead_resolver" >"$state/resolv.conf"

set +e
env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$state/b/bus" TESSALINE_LAB="$state" \
    nsenter --net="/run/netns/$ns_b" -- unshare --mount --propagation private -- \
    sh -c 'mount -t tmpfs -o mode=0700 lab "$0" && mount -t tmpfs -o mode=0755 lab /etc/ssh &&
           mount --bind "$TESSALINE_LAB/hosts" /etc/hosts &&
           mount --bind "$TESSALINE_LAB/resolv.conf" /etc/resolv.conf && exec "$@"' "$home" "$@"
status=$?
set -e
exit $status
