#!/usr/bin/env bash
# The ssh test fleet: one sshd on loopback addresses, test users with
# passwords, and a client user whose home holds the ssh configuration that
# names the servers. Everything lives in one state folder and is removed by
# "stop"; names carry a tag made from that folder so fleets of several build
# trees can run side by side.
#
#   fleet.sh start STATE [EXTRA]   start the fleet (root); EXTRA more good
#                          servers SRVX1..SRVXn for benchmarks (default none)
#   fleet.sh stop STATE    stop it and remove users, processes and files (root)
#   fleet.sh run STATE -- COMMAND...   run COMMAND as the client user
#
# With TSLSSH_FLEET_ROOT=1 at start, the client's key also opens root on the
# fleet's sshd (and nowhere else): for benchmarks that compare with root.
#
# STATE/fleet.conf (readable by the client user) describes the fleet; see
# tests/fleet/README.md.
set -euo pipefail

cmd=${1:-}
state=${2:-}
[ -n "$cmd" ] && [ -n "$state" ] || { echo "usage: $0 start|stop|run STATE [-- COMMAND...]" >&2; exit 2; }
state=$(realpath -m -- "$state")
tag=$(printf '%s' "$state" | md5sum | cut -c1-6)
client=tslssh${tag}a
# Two plain server accounts, one with a sudo rule without password and one
# whose sudo rule asks for its password.
users=(tslssh${tag}1 tslssh${tag}2 tslssh${tag}n tslssh${tag}p)
sudo_nopw=${users[2]}
sudo_pw=${users[3]}
# The sudo rules of the fleet's accounts; sudo reads every file of the folder.
sudoers=/etc/sudoers.d/tslssh-$tag
# An account whose name holds a comma (useradd takes it with --badname); the
# client's key opens it.
comma_user="tslssh${tag},c"
# The accounts' homes, on a short path: the client's control folder
# (~/.cache/tessaline) must leave room for socket names however deep the
# build tree lies. $state/home links to it.
homes=/run/tslssh-$tag
# SRV1 and SRV2 are good servers; the others fail in one way each.
first_octet=2
# Extra good servers share loopback addresses 127.0.0.7 onwards: sshd listens
# on at most 16 sockets, four of which the named servers take.
extra_first_octet=7
extra_address_max=12
extra_max=200

die() { echo "fleet: $*" >&2; exit 1; }

# useradd and userdel lock the account files; other suites may hold the lock.
retry_locked() {
    local deadline=$((SECONDS + 30))
    until "$@" 2>"$state.err"; do
        if grep -q -i 'lock' "$state.err" && [ $SECONDS -lt $deadline ]; then
            sleep 0.2
            continue
        fi
        cat "$state.err" >&2; rm -f "$state.err"; return 1
    done
    rm -f "$state.err"
}

uid_of() { id -u "$1" 2>/dev/null || true; }

# PIDs of every process that runs as one of the fleet's users or descends
# from the fleet's sshd.
fleet_pids() {
    local uids=() u pid f status ppid uid listener=""
    for u in "$client" "${users[@]}" "$comma_user"; do
        f=$(uid_of "$u"); [ -n "$f" ] && uids+=("$f")
    done
    [ -f "$state/sshd.pid" ] && listener=$(cat "$state/sshd.pid")
    declare -A parent=() owner=()
    for status in /proc/[0-9]*/status; do
        pid=${status#/proc/}; pid=${pid%/status}
        ppid=""; uid=""
        while read -r key a _; do
            case $key in PPid:) ppid=$a ;; Uid:) uid=$a; break ;; esac
        done 2>/dev/null <"$status" || continue
        parent[$pid]=$ppid; owner[$pid]=$uid
    done
    for pid in "${!parent[@]}"; do
        [ "$pid" = "$$" ] && continue
        for u in "${uids[@]}"; do
            [ "${owner[$pid]}" = "$u" ] && { echo "$pid"; continue 2; }
        done
        if [ -n "$listener" ]; then
            f=$pid
            while [ -n "$f" ] && [ "$f" != 0 ] && [ "$f" != 1 ]; do
                [ "$f" = "$listener" ] && { echo "$pid"; break; }
                f=${parent[$f]:-}
            done
        fi
    done
}

is_our_sshd() {
    local pid=$1
    [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -F -- "$state/sshd_config"
}

stop_fleet() {
    local pids deadline pid
    if [ "$(id -u)" -ne 0 ]; then rm -rf "$state"; return; fi
    if [ -f "$state/sshd.pid" ]; then
        pid=$(cat "$state/sshd.pid")
        is_our_sshd "$pid" || rm -f "$state/sshd.pid"
    fi
    deadline=$((SECONDS + 10))
    while pids=$(fleet_pids) && [ -n "$pids" ]; do
        if [ $SECONDS -ge $deadline ]; then
            # shellcheck disable=SC2086
            kill -KILL $pids 2>/dev/null || true
        else
            # shellcheck disable=SC2086
            kill -TERM $pids 2>/dev/null || true
        fi
        [ $SECONDS -ge $((deadline + 5)) ] && die "processes left: $pids"
        sleep 0.1
    done
    for u in "$client" "${users[@]}" "$comma_user"; do
        if [ -n "$(uid_of "$u")" ]; then
            local uid; uid=$(uid_of "$u")
            # What a test may have planted in /tmp, and Qt's stand-in
            # runtime folder of a client without XDG_RUNTIME_DIR.
            rm -rf "/tmp/tessaline-$uid" "/tmp/runtime-$u"
            retry_locked userdel "$u" || true
        fi
    done
    rm -f "$sudoers"
    for u in "$client" "${users[@]}" "$comma_user"; do rm -f "/run/sudo/ts/$u"; done
    rm -rf "$state" "$homes"
}

# The sudo rules: the accounts' rules and a log of their sudo runs in the
# state folder that the client may read (sudo logs to syslog otherwise);
# no lecture file and no mail to root is left behind.
# Checked by visudo before it is put in place: a broken file would break
# sudo for the whole machine. Without sudo the fleet runs without rules.
write_sudoers() {
    local log="$state/sudo.log" draft="$state/sudoers"
    command -v visudo >/dev/null || { echo "sudo=0" >>"$state/fleet.conf"; return; }
    install -m 0644 /dev/null "$log"
    cat >"$draft" <<RULES
# Written by the tessaline ssh test fleet ($state); "fleet.sh stop" removes it.
Defaults:$sudo_nopw, $sudo_pw, ${users[0]} logfile="$log", loglinelen=0, lecture=never, !mail_badpass, !mail_no_user
$sudo_nopw ALL=(ALL) NOPASSWD: ALL
$sudo_pw ALL=(ALL) ALL
RULES
    visudo -c -q -f "$draft" || die "the fleet's sudo rules do not parse"
    install -m 0440 -o root -g root "$draft" "$sudoers"
    rm -f "$draft"
    echo "sudo=1" >>"$state/fleet.conf"
}

# True when something accepts connections at address $1, port $2.
listening() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }

free_port() {
    local p
    for _ in $(seq 1 50); do
        p=$((20000 + RANDOM % 20000))
        if ! listening 127.0.0.2 "$p" && ! listening 127.0.0.1 "$p"; then echo "$p"; return; fi
    done
    die "no free port"
}

# Where the fleet cannot run, its tests report "skipped" instead of failing.
unavailable() {
    mkdir -p "$state"
    echo "$*" >"$state/unavailable"
    echo "fleet: not started: $*"
    exit 0
}

# Line by line: the ssh config entries, listen addresses and known hosts of
# the extra servers ($1 of them, port $2, host key $3).
extra_config() {
    local i n=$1
    for ((i = 1; i <= n; i++)); do
        printf 'Host SRVX%d\n    HostName 127.0.0.%d\n' "$i" $((extra_first_octet + (i - 1) % extra_address_max))
    done
}
extra_addresses() {
    local i n=$1
    [ "$n" -gt "$extra_address_max" ] && n=$extra_address_max
    for ((i = 0; i < n; i++)); do echo "127.0.0.$((extra_first_octet + i))"; done
}

start_fleet() {
    local extra=${3:-0}
    [[ $extra =~ ^[0-9]+$ ]] && [ "$extra" -le "$extra_max" ] || die "extra servers: 0 to $extra_max"
    [ "$(id -u)" -eq 0 ] || unavailable "needs root"
    [ -x "$(command -v sshd || echo /usr/sbin/sshd)" ] || unavailable "sshd is not installed"
    command -v setpriv >/dev/null || unavailable "setpriv is not installed"
    stop_fleet
    mkdir -p "$state"; chmod 0755 "$state"
    mkdir -p /run/sshd; chmod 0755 /run/sshd   # sshd's privilege-separation folder
    mkdir -p "$homes"
    chmod 0755 "$homes"
    ln -s "$homes" "$state/home"

    ssh-keygen -q -t ed25519 -N '' -C tslssh-host -f "$state/host_key"
    ssh-keygen -q -t ed25519 -N '' -C tslssh-other -f "$state/other_host_key"

    # Users: the client (the administrator's account) and the servers' users.
    local u i home pw
    retry_locked useradd -M -d "$homes/a" -s /bin/sh -c "tessaline ssh fleet" "$client"
    for i in "${!users[@]}"; do
        retry_locked useradd -M -d "$homes/$((i + 1))" -s /bin/sh -c "tessaline ssh fleet" "${users[$i]}"
    done
    retry_locked useradd -M --badname -d "$homes/c" -s /bin/sh -c "tessaline ssh fleet" "$comma_user"
    declare -A pass=()
    for u in "${users[@]}"; do
        # Quotes, dollar, semicolon and blank prove the password goes through untouched.
        pw="$(head -c 12 /dev/urandom | base64 | tr -d '/+=')\$'\"; x"
        pass[$u]=$pw
        printf '%s:%s\n' "$u" "$pw" | retry_locked chpasswd
    done
    for i in a 1 2 3 4 c; do
        home=$homes/$i
        mkdir -p "$home/.ssh"
    done
    local port; port=$(free_port)
    local client_home=$homes/a
    ssh-keygen -q -t ed25519 -N '' -C tslssh-client -f "$client_home/.ssh/id_ed25519"
    # The client's key opens its own account on the servers (keys-and-agent path).
    cp "$client_home/.ssh/id_ed25519.pub" "$client_home/.ssh/authorized_keys"
    cp "$client_home/.ssh/id_ed25519.pub" "$homes/c/.ssh/authorized_keys"

    local hostkey otherkey
    hostkey=$(cut -d' ' -f1-2 "$state/host_key.pub")
    otherkey=$(cut -d' ' -f1-2 "$state/other_host_key.pub")
    {
        echo "[127.0.0.2]:$port $hostkey"
        echo "[127.0.0.3]:$port $hostkey"
        echo "[127.0.0.5]:$port $otherkey"
        extra_addresses "$extra" | while read -r a; do echo "[$a]:$port $hostkey"; done
    } >"$client_home/.ssh/known_hosts"
    cat >"$client_home/.ssh/config" <<CONF
# Written by the tessaline ssh test fleet.
Host SRV1
    HostName 127.0.0.2
Host SRV2
    HostName 127.0.0.3
# A server whose host key nobody has checked.
Host SRVNEW
    HostName 127.0.0.4
# A server whose host key differs from the one on record.
Host SRVCHANGED
    HostName 127.0.0.5
# Nothing listens there.
Host SRVCLOSED
    HostName 127.0.0.6
# A server for which this user has no key.
Host SRVNOKEY
    HostName 127.0.0.2
    IdentityFile ~/.ssh/no-such-key
    IdentitiesOnly yes
    IdentityAgent none
# Reached through SRV1 as the second server account, which no key of the
# client's opens: the jump asks for a password of its own.
Host SRVJUMP
    HostName 127.0.0.3
    ProxyJump ${users[1]}@SRV1
$(extra_config "$extra")
Host SRV* 127.0.0.*
    Port $port
    UserKnownHostsFile ~/.ssh/known_hosts
    GlobalKnownHostsFile /dev/null
    HashKnownHosts no
    CheckHostIP no
CONF

    cat >"$state/sshd_config" <<CONF
ListenAddress 127.0.0.2:$port
ListenAddress 127.0.0.3:$port
ListenAddress 127.0.0.4:$port
ListenAddress 127.0.0.5:$port
$(extra_addresses "$extra" | while read -r a; do echo "ListenAddress $a:$port"; done)
HostKey $state/host_key
PidFile $state/sshd.pid
UsePAM yes
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication yes
AuthorizedKeysFile .ssh/authorized_keys
PermitRootLogin no
AllowUsers $client ${users[*]} $comma_user
StrictModes no
MaxStartups 100:30:200
MaxSessions 100
MaxAuthTries 6
PrintMotd no
AcceptEnv none
X11Forwarding no
LogLevel VERBOSE
CONF
    if [ "${TSLSSH_FLEET_ROOT:-}" = 1 ]; then
        cp "$client_home/.ssh/id_ed25519.pub" "$homes/root_keys"
        sed -i "s/^PermitRootLogin no$/PermitRootLogin prohibit-password/; s/^AllowUsers .*/& root/" \
            "$state/sshd_config"
        printf 'Match User root\n    AuthorizedKeysFile %s\n' "$homes/root_keys" >>"$state/sshd_config"
    fi
    chown -R "$client:" "$client_home"
    for i in "${!users[@]}"; do chown -R "${users[$i]}:" "$homes/$((i + 1))"; done
    chown -R "$comma_user:" "$homes/c"
    chmod 0700 "$client_home" "$client_home/.ssh"

    {
        echo "port=$port"
        echo "client=$client"
        echo "user1=${users[0]}"
        echo "user2=${users[1]}"
        echo "sudonopw=$sudo_nopw"
        echo "sudopw=$sudo_pw"
        echo "commauser=$comma_user"
        echo "state=$state"
        echo "extra=$extra"
    } >"$state/fleet.conf"
    chmod 0644 "$state/fleet.conf"
    # The test passwords, for the client's eyes only.
    for u in "${users[@]}"; do echo "$u=${pass[$u]}"; done >"$state/passwords"
    chown "$client:" "$state/passwords"; chmod 0600 "$state/passwords"
    write_sudoers

    # Readable by the tests: it shows which authentications reached the server.
    install -m 0644 /dev/null "$state/sshd.log"
    "$(command -v sshd || echo /usr/sbin/sshd)" -f "$state/sshd_config" -E "$state/sshd.log" \
        || { cat "$state/sshd.log" >&2; die "sshd did not start"; }
    local deadline=$((SECONDS + 10))
    until [ -s "$state/sshd.pid" ] && listening 127.0.0.2 "$port"; do
        [ $SECONDS -lt $deadline ] || die "sshd does not listen"
        sleep 0.05
    done
    echo "fleet: sshd pid $(cat "$state/sshd.pid") on 127.0.0.2-5 port $port, client $client, $extra extra servers"
}

run_as_client() {
    shift 2
    [ "${1:-}" = "--" ] && shift
    if [ -f "$state/unavailable" ]; then echo "fleet: $(cat "$state/unavailable")"; exit 77; fi
    [ -f "$state/fleet.conf" ] || die "fleet not started ($state)"
    local uid gid
    uid=$(id -u "$client"); gid=$(id -g "$client")
    # A clean login-like environment: ssh takes its configuration from the
    # account's home, and nothing of root's session may leak in.
    exec setpriv --reuid="$uid" --regid="$gid" --init-groups -- \
        env -u XDG_RUNTIME_DIR -u SSH_AUTH_SOCK -u SSH_AGENT_PID -u DISPLAY \
        HOME="$homes/a" USER="$client" LOGNAME="$client" TSLSSH_FLEET="$state" "$@"
}

case $cmd in
    start) start_fleet "$@" ;;
    stop) stop_fleet ;;
    run) run_as_client "$@" ;;
    *) die "unknown command $cmd" ;;
esac
