#include "ts/ssh/SshScript.h"

#include "ts/DesktopPlace.h"

namespace ts::ssh {

// exec: the login shell would otherwise fork once more before the script runs.
const char kRemoteCommand[] = "exec sh -s";

namespace {

const char kProcRoot[] = "/proc";
const char kToolPath[] = "/usr/local/bin:/usr/bin:/bin";
const char kPlainPathCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-";

const char* VerbName(TVerb Verb)
{
    switch (Verb) {
    case TVerb::Snapshot:
        return "snapshot";
    case TVerb::Kill:
        return "kill";
    case TVerb::Message:
        return "message";
    case TVerb::Disconnect:
        return "disconnect";
    case TVerb::Logoff:
        return "logoff";
    }
    return "snapshot";
}

// One awk reads every /proc entry it is given (no process per entry) and
// prints the snapshot, or with mode=targets the processes of one session as
// "pid:terminal" words. Rules as the local provider: session = audit session
// id, else session-N.scope of the cgroup path, else 0; user = logind's
// record, else the name of the login uid of the session's first process.
constexpr char kAwkProgram[] = R"AWK(
function esc(s,   out, i, c) {
	if (s !~ /[\t\n\\]/) return s
	out = ""
	for (i = 1; i <= length(s); i++) {
		c = substr(s, i, 1)
		if (c == "\\") out = out "\\\\"
		else if (c == "\t") out = out "\\t"
		else if (c == "\n") out = out "\\n"
		else out = out c
	}
	return out
}
function slurp(f,   line, text, n, r) {
	text = ""; n = 0
	while ((r = (getline line < f)) > 0) { text = (n++ ? text "\n" : "") line }
	close(f)
	ok = (r == 0)
	return text
}
function username(uid,   cmd, line, f) {
	if (!pwread) {
		pwread = 1
		while ((getline line < "/etc/passwd") > 0) {
			split(line, f, ":")
			if (!(f[3] in pwname)) pwname[f[3]] = f[1]
		}
		close("/etc/passwd")
	}
	if (uid in pwname) return pwname[uid]
	pwname[uid] = uid
	if (uid ~ /^[0-9]+$/) {
		cmd = "getent passwd " uid
		if ((cmd | getline line) > 0) { split(line, f, ":"); if (f[1] != "") pwname[uid] = f[1] }
		close(cmd)
	}
	return pwname[uid]
}
# Ids stay text: awk would print a number beyond 2^31 as 4.29497e+09.
function decimal(s) {
	sub(/^0+/, "", s)
	return s == "" ? "0" : s
}
# The first "/session-N.scope" that ends a path component, N a real id.
function cgroup_session(cg,   n, after) {
	while (match(cg, /\/session-[0-9]+\.scope/)) {
		n = substr(cg, RSTART + 9, RLENGTH - 15)
		after = substr(cg, RSTART + RLENGTH, 1)
		cg = substr(cg, RSTART + 9)
		if ((after == "" || after == "/" || after == "\n") && n + 0 > 0 && n + 0 < 4294967295) return decimal(n)
	}
	return "0"
}
function ttypath(nr,   major, minor) {
	major = int(nr / 256) % 4096
	minor = (nr % 256) + int(nr / 1048576) * 256
	if (major >= 136 && major <= 143) return "/dev/pts/" ((major - 136) * 256 + minor)
	if (major == 4 && minor >= 1 && minor < 64) return "/dev/tty" minor
	if (major == 4 && minor >= 64) return "/dev/ttyS" (minor - 64)
	return "-"
}
# The session this script runs in, when our connection made it: every
# process above the script within the session is an sshd, and the parent
# of the topmost lies outside it. Such a session holds only what our
# connection started, so no listing shows it and no command acts on it.
function own_session(   p, pp, s, n) {
	if (self == "" || !(self in sidof)) return ""
	s = sidof[self]
	if (s == "0") return ""
	for (p = self; n < 64; p = pp) {
		pp = ppidof[p]
		if (!(pp in sidof)) return ""
		if (sidof[pp] != s) break
		if (nameof[pp] !~ /^sshd/) return ""
		n++
	}
	return (p == self || n >= 64) ? "" : s
}
BEGIN {
	ns = 0; np = 0
	for (a = 1; a < ARGC; a++) {
		p = ARGV[a]
		if (substr(p, 1, 22) == "/run/systemd/sessions/") {
			id = substr(p, 23)
			if (!logind || id !~ /^[0-9]+$/ || id + 0 == 0 || id + 0 > 4294967295) continue
			id = decimal(id)
			text = slurp(p)
			if (!ok) continue
			if (!(id in seen)) { seen[id] = 1; sess[++ns] = id }
			n = split(text, lines, "\n")
			for (i = 1; i <= n; i++)
				if (substr(lines[i], 1, 5) == "USER=" && length(lines[i]) > 5) { lduser[id] = substr(lines[i], 6); break }
			continue
		}
		st = slurp(p "/stat")
		if (!ok) continue
		open = index(st, "(")
		close_at = 0
		while ((j = index(substr(st, close_at + 1), ")")) > 0) close_at += j
		if (open == 0 || close_at <= open) continue
		comm = substr(st, open + 1, close_at - open - 1)
		split(substr(st, close_at + 2), sf, " ")
		# A zombie (Z) or dead (X) process has ended: nothing can act on it.
		if (sf[1] == "Z" || sf[1] == "X") continue
		# A kernel thread (PF_KTHREAD) has no audit session and sits in the
		# root cgroup: session 0 without reading either.
		if (int(sf[7] / 2097152) % 2 == 1) sid = "0"
		else if ((sid = slurp(p "/sessionid")) !~ /^[0-9]+$/ || !ok || sid + 0 >= 4294967295) {
			cg = slurp(p "/cgroup")
			if (!ok) continue
			sid = cgroup_session(cg)
		}
		sid = decimal(sid)
		pid = substr(p, length(procroot) + 2)
		sidof[pid] = sid; ppidof[pid] = sf[2]; nameof[pid] = comm
		if (mode == "targets") {
			if (sid == target "") targets = targets pid ":" ttypath(sf[5]) "\n"
			continue
		}
		if (sid != "0" && !(sid in seen)) {
			seen[sid] = 1; sess[++ns] = sid
			lu = slurp(p "/loginuid")
			if (ok && lu ~ /^[0-9]+$/ && lu + 0 < 4294967295) luid[sid] = decimal(lu)
		}
		procsid[++np] = sid
		proc[np] = pid "\t" sid "\t" esc(comm)
	}
	own = own_session()
	if (mode == "targets") {
		if (own != "" && target "" == own) print "!own"
		else printf "%s", targets
		exit
	}
	print "S 0\t"
	for (i = 1; i <= ns; i++) {
		id = sess[i]
		if (id == own) continue
		user = ""
		if (id in lduser) user = lduser[id]
		else if (id in luid) user = username(luid[id])
		print "S " id "\t" esc(user)
	}
	for (i = 1; i <= np; i++) if (procsid[i] != own) print "P " proc[i]
	print "E"
}
)AWK";

// Shared by the script and the root code: a watch that ends a process that
// takes too long, and the write of the message to one terminal. No single
// quote in here: the root code travels inside single quotes.
constexpr char kWriteHelpers[] = R"SH(
# Ends process $1 with signal $2 after $3 seconds unless tsl_unwatch comes
# first; a watch that is ended takes its sleep along, also when it is ended
# while it starts the sleep: a TERM before the sleep is known is noted and
# acted on once it is, and the sleep gets KILL, which no shell between fork
# and exec can swallow.
tsl_watch() {
	( tsl_x=
	trap "tsl_x=1" TERM
	sleep "$3" &
	tsl_z=$!
	trap "kill -s KILL $tsl_z 2>/dev/null; exit 0" TERM
	[ -z "$tsl_x" ] || { kill -s KILL $tsl_z 2>/dev/null; exit 0; }
	wait $tsl_z && kill -s "$2" "$1" ) </dev/null >/dev/null 2>&1 &
	tsl_k=$!
}
tsl_unwatch() { kill $tsl_k 2>/dev/null; }
# Writes the escaped $tsl_text to terminal $1. A stopped terminal must not
# hold the answer up: the write gets three seconds.
tsl_write() {
	( printf "%b" "$tsl_text" >"$1" ) </dev/null 2>/dev/null &
	tsl_w=$!
	tsl_watch $tsl_w KILL 3
	wait $tsl_w
	tsl_r=$?
	tsl_unwatch
	return $tsl_r
}
)SH";

// Messages to desktops, shared by the script and the root code: the displays
// that the environments of a session's processes name, and a message window
// on each, run as the user of those processes with that display's variables
// alone. The tools come from tsl_toolpath, never the caller's PATH; the
// title and text are octal escapes in tsl_dtitle and tsl_dtext and reach a
// tool as one argument of their own or on its standard input, never a shell.
// No single quote in here: the root code travels inside single quotes.
constexpr char kDesktopHelpers[] = R"SH(
tsl_dnl="
"
# The uid that process $1 runs as (real and effective) into tsl_u.
tsl_puid() {
	tsl_u=
	while IFS= read -r tsl_l; do
		case $tsl_l in Uid:*) ;; *) continue ;; esac
		set -f
		set -- $tsl_l
		set +f
		case $2 in ""|*[!0-9]*|???????????*) return 1 ;; esac
		[ "$2" = "$3" ] && [ "$2" -lt 4294967295 ] && tsl_u=$2
		break
	done <"$tsl_proc/$1/status"
	[ -n "$tsl_u" ]
}
# The display variables of the environment of process $1 (its first 128 KiB)
# into tsl_dv (DISPLAY), tsl_da, tsl_dw, tsl_dr, tsl_db and tsl_dl; false
# when it names no display. A value that is long, holds anything but
# printable ASCII or does not have the form of its variable counts as unset.
tsl_env() {
	tsl_dv= tsl_da= tsl_dw= tsl_dr= tsl_db= tsl_dl=
	[ -r "$tsl_proc/$1/environ" ] || return 1
	tsl_envtext=$(dd if="$tsl_proc/$1/environ" bs=131072 count=1 2>/dev/null | tr "\012\000" "\001\012")
	while IFS= read -r tsl_l; do
		case $tsl_l in *[!\ -~]*) continue ;; esac
		[ ${#tsl_l} -le 1100 ] || continue
		tsl_v=${tsl_l#*=}
		[ -n "$tsl_v" ] || continue
		case $tsl_l in
		DISPLAY=*)
			case $tsl_v in *[!A-Za-z0-9._/:-]*|*:|*:*[!0-9.]*|*:.*|*.|*:*.*.*) ;; *:[0-9]*) tsl_dv=$tsl_v ;; esac ;;
		XAUTHORITY=/*) tsl_da=$tsl_v ;;
		WAYLAND_DISPLAY=*) case $tsl_v in *[!A-Za-z0-9._/-]*) ;; *) tsl_dw=$tsl_v ;; esac ;;
		XDG_RUNTIME_DIR=/*) tsl_dr=$tsl_v ;;
		DBUS_SESSION_BUS_ADDRESS=*) tsl_db=$tsl_v ;;
		LANG=*) case $tsl_v in *[!A-Za-z0-9._@-]*) ;; *) tsl_dl=$tsl_v ;; esac ;;
		esac
	done <<TSLENV
$tsl_envtext
TSLENV
	[ -n "$tsl_dv" ] || { [ -n "$tsl_dw" ] && [ -n "$tsl_dr" ]; }
}
# True while our child $1 runs (a zombie has ended).
tsl_running() {
	IFS= read -r tsl_l 2>/dev/null </proc/$1/stat || return 1
	case ${tsl_l##*") "} in Z*|X*) return 1 ;; esac
}
# The tool for the display in tsl_dv/tsl_dw: its path into tsl_tool.
tsl_findtool() {
	if [ -n "$tsl_dv" ]; then set -- zenity kdialog xmessage; else set -- notify-send gdbus; fi
	for tsl_t in "$@"; do
		tsl_ifs=$IFS
		IFS=:
		for tsl_d in $tsl_toolpath; do
			if [ -f "$tsl_d/$tsl_t" ] && [ -x "$tsl_d/$tsl_t" ]; then IFS=$tsl_ifs; tsl_tool=$tsl_d/$tsl_t; return 0; fi
		done
		IFS=$tsl_ifs
	done
	return 1
}
# Starts the message for the display read last, as user tsl_u; tsl_sc: 0
# started (its process in tsl_started) or shown, else why not.
tsl_show() {
	tsl_findtool || { tsl_sc=$tsl_notool; return; }
	tsl_pw_line=$(getent passwd "$tsl_u" 2>/dev/null) ||
		tsl_pw_line=$(awk -F: -v u="$tsl_u" "\$3 == u { print; exit }" /etc/passwd)
	tsl_ifs=$IFS
	IFS=:
	set -f
	set -- $tsl_pw_line
	set +f
	IFS=$tsl_ifs
	[ "$3" = "$tsl_u" ] || { tsl_sc=2; return; }
	tsl_name=$1 tsl_gid=$4 tsl_home=${6:-/}
	tsl_lang=C.UTF-8
	case $tsl_dl in *.UTF-8|*.utf8|*.UTF-8@*|*.utf8@*) tsl_lang=$tsl_dl ;; esac
	set -- env -i "HOME=$tsl_home" "USER=$tsl_name" "LOGNAME=$tsl_name" "PATH=/usr/local/bin:/usr/bin:/bin" "LANG=$tsl_lang"
	[ -z "$tsl_dv" ] || set -- "$@" "DISPLAY=$tsl_dv"
	[ -z "$tsl_da" ] || set -- "$@" "XAUTHORITY=$tsl_da"
	[ -z "$tsl_dw" ] || set -- "$@" "WAYLAND_DISPLAY=$tsl_dw"
	[ -z "$tsl_dr" ] || set -- "$@" "XDG_RUNTIME_DIR=$tsl_dr"
	if [ -n "$tsl_db" ]; then set -- "$@" "DBUS_SESSION_BUS_ADDRESS=$tsl_db"
	elif [ -n "$tsl_dr" ]; then set -- "$@" "DBUS_SESSION_BUS_ADDRESS=unix:path=$tsl_dr/bus"; fi
	tsl_title=$(printf "%b" "$tsl_dtitle")
	tsl_body=$(printf "%b" "$tsl_dtext")
	case ${tsl_tool##*/} in
	zenity) set -- "$@" "$tsl_tool" --info --no-markup "--title=$tsl_title" "--text=$tsl_body" ;;
	kdialog) set -- "$@" "$tsl_tool" "--title=$tsl_title" "--msgbox=$tsl_body" ;;
	xmessage) set -- "$@" "$tsl_tool" -center -title "$tsl_title" -file - ;;
	notify-send) set -- "$@" "$tsl_tool" --app-name=Tessaline -- "$tsl_title" "$tsl_body" ;;
	gdbus) set -- "$@" "$tsl_tool" call --session --dest=org.freedesktop.Notifications \
		--object-path=/org/freedesktop/Notifications --method=org.freedesktop.Notifications.Notify \
		"\"Tessaline\"" "uint32 0" "\"\"" "$(tsl_variant "$tsl_title")" "$(tsl_variant "$tsl_body")" \
		"@as []" "@a{sv} {}" "int32 -1" ;;
	esac
	# Root becomes the user, uid and groups; anybody else can only be themselves.
	if [ "${tsl_uid:=$(id -u)}" = 0 ]; then
		if command -v setpriv >/dev/null 2>&1; then
			set -- setpriv "--reuid=$tsl_u" "--regid=$tsl_gid" --init-groups -- "$@"
		elif command -v runuser >/dev/null 2>&1; then set -- runuser -u "$tsl_name" -- "$@"
		else tsl_sc=$tsl_notool; return; fi
	elif [ "$tsl_uid" != "$tsl_u" ]; then tsl_sc=1; return; fi
	tsl_sc=0
	if [ ${tsl_tool##*/} = xmessage ]; then
		( cd "$tsl_home" 2>/dev/null || cd /; printf "%s" "$tsl_body" | "$@" >/dev/null 2>&1 ) &
		tsl_started="$tsl_started $!"
	elif [ -n "$tsl_dv" ]; then
		( cd "$tsl_home" 2>/dev/null || cd /; exec "$@" </dev/null >/dev/null 2>&1 ) &
		tsl_started="$tsl_started $!"
	else
		# A notification is handed over at once: its end is awaited.
		( cd /; exec "$@" </dev/null >/dev/null 2>&1 ) &
		tsl_n=$!
		tsl_watch $tsl_n KILL 5
		wait $tsl_n || tsl_sc=$tsl_toolfailed
		tsl_unwatch
		[ $tsl_sc != 0 ] || tsl_shown=1
	fi
}
# $1 as a GVariant text string.
tsl_variant() {
	tsl_r=
	tsl_vs=$1
	while [ -n "$tsl_vs" ]; do
		tsl_c=${tsl_vs%"${tsl_vs#?}"}
		tsl_vs=${tsl_vs#?}
		case $tsl_c in
		\\|\") tsl_r="$tsl_r\\$tsl_c" ;;
		"$tsl_dnl") tsl_r="$tsl_r\\n" ;;
		*) tsl_r="$tsl_r$tsl_c" ;;
		esac
	done
	printf "\"%s\"" "$tsl_r"
}
# Of two failures the one that says most: no rights first, then a tool
# that failed, then no tool; into tsl_dcode.
tsl_weigh() {
	case $tsl_dcode:$1 in
	6:*|"$tsl_notool":*|"$tsl_toolfailed":1|2:*) tsl_dcode=$1 ;;
	esac
}
# Shows the message on every display that the processes "$@" name, of
# those that run as the user of their session (any but root where the session
# has none recorded). tsl_dcode: 0 shown on one at least, 6 no display,
# else why not. A dialog that has not failed after a second is shown.
tsl_deliver() {
	tsl_dcode=6 tsl_shown= tsl_started= tsl_keys=" "
	for tsl_p in "$@"; do
		tsl_puid "$tsl_p" 2>/dev/null || continue
		IFS= read -r tsl_lu 2>/dev/null <"$tsl_proc/$tsl_p/loginuid" || tsl_lu=4294967295
		if [ "$tsl_lu" = 4294967295 ]; then [ "$tsl_u" != 0 ] || continue
		elif [ "$tsl_lu" != "$tsl_u" ]; then continue; fi
		tsl_env "$tsl_p" || continue
		tsl_key="$tsl_u:$tsl_dv"
		[ -n "$tsl_dv" ] || tsl_key="$tsl_u:$tsl_dr/$tsl_dw"
		case $tsl_keys in *" $tsl_key "*) continue ;; esac
		tsl_keys="$tsl_keys$tsl_key "
		tsl_show
		[ $tsl_sc = 0 ] || tsl_weigh $tsl_sc
	done
	if [ -n "$tsl_started" ]; then
		sleep 1
		for tsl_p in $tsl_started; do
			if tsl_running "$tsl_p" || wait "$tsl_p"; then tsl_shown=1; else tsl_weigh $tsl_toolfailed; fi
		done
	fi
	[ -z "$tsl_shown" ] || tsl_dcode=0
}
)SH";

// What runs as root, as "sh -c CODE tsl STEP ARGS...": one step per call,
// each the narrowest act with the checks that must go with it. It reads
// nothing but its arguments and /proc, and trusts none of its arguments:
// ids must be plain decimals in range, the message octal escapes without
// control characters, and every process is checked to be in the named
// session right before it is acted on. It answers "T code" as its last line.
// The session rule is the awk program's, in sh. No single quote in here.
constexpr char kRootChecks[] = R"SH(
tsl_end() { echo "T $1"; exit 0; }
# True when $1 is an id: a decimal without leading zeros, 1 to 4294967294;
# tsl_session0 takes 0 as well, the system session.
tsl_id() {
	case $1 in ""|*[!0-9]*|0*|???????????*) return 1 ;; esac
	[ "$1" -lt 4294967295 ]
}
tsl_session0() { [ "$1" = 0 ] || tsl_id "$1"; }
# tsl_d := $1 without leading zeros; false unless it is digits that fit ten.
tsl_decimal() {
	case $1 in ""|*[!0-9]*) return 1 ;; esac
	tsl_d=$1
	while :; do case $tsl_d in 0?*) tsl_d=${tsl_d#0} ;; *) break ;; esac; done
	case $tsl_d in ???????????*) return 1 ;; esac
}
# The session and terminal number of live process $1 into tsl_s and tsl_y,
# by the listing rules: audit session id, else session-N.scope of the
# cgroup, else 0; kernel threads 0. False when it is gone or has ended.
tsl_sid() {
	tsl_t=
	while IFS= read -r tsl_l; do tsl_t="$tsl_t$tsl_l "; done <"$tsl_proc/$1/stat" || return 1
	case $tsl_t in *") "*) ;; *) return 1 ;; esac
	tsl_t=${tsl_t##*") "}
	tsl_q=$1
	set -f
	set -- $tsl_t
	set +f
	case $1 in Z|X) return 1 ;; esac
	case $5 in ""|*[!0-9]*|???????????*) return 1 ;; esac
	case $7 in ""|*[!0-9]*|???????????*) return 1 ;; esac
	tsl_y=$5
	if [ $(($7 / 2097152 % 2)) = 1 ]; then tsl_s=0; return 0; fi
	tsl_l=
	IFS= read -r tsl_l <"$tsl_proc/$tsl_q/sessionid"
	if tsl_decimal "$tsl_l" && [ "$tsl_d" -lt 4294967295 ]; then tsl_s=$tsl_d; return 0; fi
	[ -r "$tsl_proc/$tsl_q/cgroup" ] || return 1
	tsl_s=0
	while IFS= read -r tsl_l || [ -n "$tsl_l" ]; do
		while :; do
			case $tsl_l in */session-*) tsl_l=${tsl_l#*/session-} ;; *) break ;; esac
			tsl_d=${tsl_l%%[!0-9]*}
			case ${tsl_l#"$tsl_d"} in .scope|.scope/*) ;; *) continue ;; esac
			if tsl_decimal "$tsl_d" && [ "$tsl_d" -gt 0 ] && [ "$tsl_d" -lt 4294967295 ]; then
				tsl_s=$tsl_d
				return 0
			fi
		done
	done <"$tsl_proc/$tsl_q/cgroup"
	return 0
}
# True when process $1 may be acted on: an id kill() takes as one process,
# not the shell of the caller, this shell or sudo, and in session $tsl_session.
tsl_target() {
	tsl_id "$1" && [ "$1" -le 2147483647 ] && [ "$1" != "$tsl_me" ] && [ "$1" != $$ ] &&
		[ "$1" != "$PPID" ] && tsl_sid "$1" && [ "$tsl_s" = "$tsl_session" ]
}
# The device of terminal number $1 into tsl_t; false for none we write to.
tsl_tty() {
	tsl_ma=$(($1 / 256 % 4096))
	tsl_mi=$(($1 % 256 + $1 / 1048576 * 256))
	if [ $tsl_ma -ge 136 ] && [ $tsl_ma -le 143 ]; then tsl_t=/dev/pts/$(((tsl_ma - 136) * 256 + tsl_mi))
	elif [ $tsl_ma = 4 ] && [ $tsl_mi -ge 1 ] && [ $tsl_mi -lt 64 ]; then tsl_t=/dev/tty$tsl_mi
	elif [ $tsl_ma = 4 ] && [ $tsl_mi -ge 64 ]; then tsl_t=/dev/ttyS$((tsl_mi - 64))
	else return 1; fi
}
# True when $1 is whole \0ooo escapes of bytes that are no control
# characters but line feed and carriage return: text, never code or a
# terminal sequence.
tsl_plain() {
	case $1 in
	*[!\\0-7]*|[!\\]*|*\\|*\\[!0]*|*\\0|*\\0?|*\\0??|*\\0\\*|*\\0?\\*|*\\0??\\*) return 1 ;;
	*\\0[0-7][0-7][0-7][0-7]*|*\\0[4-7]*) return 1 ;;
	*\\000*|*\\001[013467]*|*\\002*|*\\003*|*\\0177*|*\\0302\\02[0-3]*) return 1 ;;
	esac
}
)SH";

constexpr char kRootSteps[] = R"SH(
exec </dev/null 2>/dev/null
[ $# -ge 1 ] || tsl_end 22
tsl_step=$1
shift
case $tsl_step in
kill)
	# kill PID SESSION|-: the process, only while it is in that session.
	[ $# = 2 ] && tsl_id "$1" && [ "$1" -le 2147483647 ] || tsl_end 22
	if [ "$2" != - ]; then
		tsl_session0 "$2" || tsl_end 22
		tsl_sid "$1" && [ "$tsl_s" = "$2" ] || tsl_end 3
	fi
	kill -s KILL "$1" && tsl_end 0
	[ -d "$tsl_proc/$1" ] && tsl_end 1
	tsl_end 3
	;;
disconnect|logoff)
	# STEP SESSION ME PID...: HUP, or TERM and two seconds later KILL to what
	# is still in the session, to those processes of it but ME. A session
	# logind manages is logged off by logind.
	[ $# -ge 2 ] && tsl_id "$1" && tsl_id "$2" || tsl_end 22
	tsl_session=$1
	tsl_me=$2
	shift 2
	if [ $tsl_step = logoff ] && [ -d /run/systemd/system ] && [ -f "/run/systemd/sessions/$tsl_session" ] &&
		loginctl terminate-session "$tsl_session" >/dev/null; then tsl_end 0; fi
	tsl_sig=HUP
	if [ $tsl_step = logoff ]; then
		tsl_sig=TERM
		( sleep 2
		for tsl_e in "$tsl_proc"/[0-9]*; do tsl_target "${tsl_e##*/}" && kill -s KILL "${tsl_e##*/}"; done
		) </dev/null >/dev/null 2>&1 &
	fi
	tsl_code=3
	for tsl_p in "$@"; do
		tsl_target "$tsl_p" || continue
		if kill -s $tsl_sig "$tsl_p"; then tsl_code=0; elif [ $tsl_code != 0 ]; then tsl_code=1; fi
	done
	tsl_end $tsl_code
	;;
message)
	# message SESSION TEXT PID...: the text to the terminal of each of those
	# processes that is in the session.
	[ $# -ge 2 ] && tsl_session0 "$1" && tsl_plain "$2" || tsl_end 22
	tsl_session=$1
	tsl_text=$2
	tsl_me=0
	shift 2
	tsl_code=3
	tsl_seen=" "
	for tsl_p in "$@"; do
		tsl_target "$tsl_p" || continue
		[ $tsl_code = 3 ] && tsl_code=6
		tsl_tty "$tsl_y" || continue
		case $tsl_seen in *" $tsl_t "*) continue ;; esac
		tsl_seen="$tsl_seen$tsl_t "
		if [ -c "$tsl_t" ] && [ ! -h "$tsl_t" ] && tsl_write "$tsl_t"; then tsl_code=0
		elif [ $tsl_code != 0 ]; then tsl_code=13; fi
	done
	tsl_end $tsl_code
	;;
desktop)
	# desktop SESSION TITLE TEXT PID...: the message on the displays that
	# those processes of the session name.
	[ $# -ge 3 ] && tsl_id "$1" && tsl_plain "$2" && tsl_plain "$3" || tsl_end 22
	tsl_session=$1
	tsl_dtitle=$2
	tsl_dtext=$3
	tsl_me=0
	shift 3
	tsl_pids=
	for tsl_p in "$@"; do tsl_target "$tsl_p" && tsl_pids="$tsl_pids $tsl_p"; done
	tsl_deliver $tsl_pids
	tsl_end $tsl_dcode
	;;
esac
tsl_end 22
)SH";

// The shell part: verbs, then the snapshot. The text to write goes through
// printf %b as data, never as a format or a command.
const char kShellBody[] = R"SH(
LC_ALL=C
export LC_ALL
echo TSL1
set -- "$tsl_proc"/[0-9]*
if [ ! -e "$1" ]; then echo "X 2"; exit 0; fi
tsl_logind=0
if [ -d /run/systemd/system ] && [ -d /run/systemd/sessions ]; then tsl_logind=1; fi
tsl_nl='
'
# mawk gives up on a file that vanishes between open and read (a process
# that ended meanwhile): awk prints only at its end, so a try that failed
# printed nothing and the next one reads the table afresh.
tsl_tries="1 2 3"
tsl_targets() {
	for tsl_try in $tsl_tries; do
		set -- "$tsl_proc"/[0-9]*
		awk -v mode=targets -v target="$tsl_id" -v self="$tsl_me" -v procroot="$tsl_proc" "$tsl_awk" "$@" 2>/dev/null && return 0
	done
	return 1
}
# True when process $1 is this script's shell or an sshd above it within our
# connection: a kill never cuts the connection it came by.
tsl_ours() {
	tsl_p=$tsl_me
	tsl_n=0
	while [ $tsl_n -lt 16 ]; do
		[ "$tsl_p" = "$1" ] && return 0
		IFS= read -r tsl_st <"$tsl_proc/$tsl_p/stat" 2>/dev/null || return 1
		tsl_st=${tsl_st##*") "}
		tsl_p=${tsl_st#* }
		tsl_p=${tsl_p%% *}
		IFS= read -r tsl_st <"$tsl_proc/$tsl_p/stat" 2>/dev/null || return 1
		tsl_st=${tsl_st#*"("}
		case ${tsl_st%")"*} in sshd*) ;; *) return 1 ;; esac
		tsl_n=$((tsl_n + 1))
	done
	return 1
}
# One sudo run of root step "$@" with -n, or with -S and the password: one
# line on standard input and its end, so a wrong password is one failed
# attempt, and printf is the shell's own, so the password is in no argument
# list. sudo's complaints and the step's answer come out; a run that takes
# too long answers 110.
tsl_sudo() {
	if [ "$1" = -S ]; then
		shift
		printf '%b\n' "$tsl_pw" | sudo -k -S -p '' -- sh -c "$tsl_rootcode" tsl "$@" 2>&1 &
	else
		shift
		sudo -n -- sh -c "$tsl_rootcode" tsl "$@" </dev/null 2>&1 &
	fi
	tsl_s=$!
	tsl_watch $tsl_s TERM $tsl_sudotime
	wait $tsl_s
	tsl_st=$?
	tsl_unwatch
	if [ $tsl_st -gt 128 ]; then echo; echo "T 110"; fi
}
# Runs root step "$@" through sudo, at most once per command: sudo -n (a
# rule without password, or a valid timestamp), else, when sudo asks for a
# password and the computer was opened with one, sudo -S with it. tsl_rc:
# the step's code, or why sudo refused. False for root, whom sudo gives
# nothing more.
tsl_privileged() {
	if [ -z "$tsl_uid" ]; then
		# The effective uid from the shell's own status: no process for it.
		while read -r tsl_f tsl_g tsl_uid tsl_l; do [ "$tsl_f" = Uid: ] && break; tsl_uid=; done </proc/self/status
		[ -n "$tsl_uid" ] || tsl_uid=$(id -u)
	fi
	[ "$tsl_uid" != 0 ] || return 1
	if ! command -v sudo >/dev/null 2>&1; then tsl_rc=$tsl_nosudo; return 0; fi
	tsl_out=$(tsl_sudo -n "$@")
	case $tsl_out in *"password is required"*)
		case $(type printf 2>/dev/null) in *builtin*)
			[ -z "$tsl_pw" ] || tsl_out=$(tsl_sudo -S "$@") ;;
		esac ;;
	esac
	tsl_last=${tsl_out##*"$tsl_nl"}
	case $tsl_last in
	"T "|"T "*[!0-9]*) tsl_rc=$tsl_notallowed ;;
	"T "*) tsl_rc=${tsl_last#T } ;;
	*)
		case $tsl_out in
		*"incorrect password attempt"*) tsl_rc=$tsl_wrongpw ;;
		*"password is required"*) tsl_rc=$tsl_needpw ;;
		*) tsl_rc=$tsl_notallowed ;;
		esac ;;
	esac
	return 0
}
# Signals every process of the session, this shell last; ESRCH when none
# took it. When none would take it from us, another user's session, root
# signals them through sudo (and a session of our own with a process of
# root's in it, as every ssh login has, stays ours to end, as ever).
tsl_signal() {
	tsl_code=3
	tsl_self=
	tsl_pids=
	for tsl_e in $tsl_list; do
		tsl_p=${tsl_e%%:*}
		if [ "$tsl_p" = "$$" ]; then tsl_self=$tsl_p; continue; fi
		if kill -s "$1" "$tsl_p" 2>/dev/null; then tsl_code=0
		elif [ -d "$tsl_proc/$tsl_p" ]; then
			tsl_pids="$tsl_pids $tsl_p"
			[ "$tsl_code" -ne 0 ] && tsl_code=1
		fi
	done
	if [ "$tsl_code" != 0 ] && [ -n "$tsl_pids" ] &&
		tsl_privileged "$tsl_verb" "$tsl_id" "$tsl_me" $tsl_pids; then tsl_code=$tsl_rc; fi
	echo "R $tsl_code"
	if [ -n "$tsl_self" ]; then kill -s "$1" "$tsl_self" 2>/dev/null; fi
}
# The message on the desktops of session $tsl_id into tsl_dcode (as
# tsl_deliver): our own processes show it as ourselves; another user's
# need root, through sudo, unless sudo refused this command already.
tsl_desktop() {
	tsl_dcode=6
	[ "$tsl_id" != 0 ] || return 0
	set --
	for tsl_e in $tsl_list; do set -- "$@" "${tsl_e%%:*}"; done
	if [ "${tsl_uid:=$(id -u)}" = 0 ]; then tsl_deliver "$@"; return 0; fi
	tsl_own=
	tsl_pids=
	for tsl_p in "$@"; do
		tsl_puid "$tsl_p" 2>/dev/null || continue
		if [ "$tsl_u" = "$tsl_uid" ]; then tsl_own="$tsl_own $tsl_p"
		elif [ "$tsl_u" != 0 ]; then tsl_pids="$tsl_pids $tsl_p"; fi
	done
	tsl_deliver $tsl_own
	[ "$tsl_dcode" = 6 ] && [ -n "$tsl_pids" ] || return 0
	case " $tsl_nosudo $tsl_needpw $tsl_wrongpw $tsl_notallowed " in
	*" ${tsl_rc:-none} "*) tsl_dcode=$tsl_rc ;;
	*) [ ${#tsl_dtext} -le $tsl_textmax ] || { tsl_dcode=$tsl_toolong; return 0; }
		tsl_privileged desktop "$tsl_id" "$tsl_dtitle" "$tsl_dtext" $tsl_pids && tsl_dcode=$tsl_rc ;;
	esac
}
# True when process $1 belongs to session $tsl_session.
tsl_in_session() {
	[ -n "$(awk -v mode=targets -v target="$tsl_session" -v procroot="$tsl_proc" "$tsl_awk" "$tsl_proc/$1" 2>/dev/null)" ]
}
case $tsl_verb in
kill)
	if [ "$tsl_id" -lt 1 ] || [ "$tsl_id" -gt 2147483647 ]; then echo "R 3"
	elif tsl_ours "$tsl_id"; then echo "R 35"
	elif [ -n "$tsl_session" ] && ! tsl_in_session "$tsl_id"; then echo "R 3"
	elif kill -s KILL "$tsl_id" 2>/dev/null; then echo "R 0"
	elif [ ! -d "$tsl_proc/$tsl_id" ]; then echo "R 3"
	elif tsl_privileged kill "$tsl_id" "${tsl_session:--}"; then echo "R $tsl_rc"
	else echo "R 1"; fi
	;;
disconnect|logoff)
	if [ "$tsl_id" -eq 0 ]; then echo "R 1"
	else
		tsl_list=$(tsl_targets)
		if [ "$tsl_list" = "!own" ]; then echo "R 35"
		elif [ "$tsl_verb" = logoff ] && [ $tsl_logind = 1 ] && [ -f "/run/systemd/sessions/$tsl_id" ] &&
			loginctl terminate-session "$tsl_id" </dev/null >/dev/null 2>&1; then echo "R 0"
		elif [ -z "$tsl_list" ]; then echo "R 3"
		elif [ "$tsl_verb" = disconnect ]; then tsl_signal HUP
		else
			# What outlives SIGTERM gets SIGKILL after the grace period; nobody waits for it.
			( sleep 2; for tsl_e in $(tsl_targets); do kill -s KILL "${tsl_e%%:*}" 2>/dev/null; done ) </dev/null >/dev/null 2>&1 &
			tsl_signal TERM
		fi
	fi
	;;
message)
	tsl_list=$(tsl_targets)
	tsl_code=6
	tsl_seen=" "
	tsl_pids=
	if [ "$tsl_list" = "!own" ]; then tsl_code=35; tsl_list=
	elif [ -z "$tsl_list" ]; then tsl_code=3; fi
	for tsl_e in $tsl_list; do
		tsl_t=${tsl_e#*:}
		case $tsl_t in -) continue ;; esac
		case $tsl_seen in *" $tsl_t "*) continue ;; esac
		tsl_seen="$tsl_seen$tsl_t "
		# Another user's terminal is written by root, through sudo.
		if [ -c "$tsl_t" ] && [ ! -h "$tsl_t" ] && [ ! -w "$tsl_t" ]; then tsl_pids="$tsl_pids ${tsl_e%%:*}"
		elif [ -c "$tsl_t" ] && [ ! -h "$tsl_t" ] && tsl_write "$tsl_t"; then tsl_code=0
		elif [ "$tsl_code" -ne 0 ]; then tsl_code=13; fi
	done
	if [ -z "$tsl_pids" ]; then :
	elif [ ${#tsl_text} -gt $tsl_textmax ]; then [ "$tsl_code" = 0 ] || tsl_code=$tsl_toolong
	elif tsl_privileged message "$tsl_id" "$tsl_text" $tsl_pids; then [ "$tsl_code" = 0 ] || tsl_code=$tsl_rc
	elif [ "$tsl_code" -ne 0 ]; then tsl_code=13; fi
	# The desktops as well: shown on one is done; else a desktop's failure
	# counts before the terminals'.
	tsl_desktop
	if [ "$tsl_code" != 0 ] && [ "$tsl_dcode" != 6 ]; then tsl_code=$tsl_dcode; fi
	echo "R $tsl_code"
	;;
esac
# A snapshot alone takes no further process: should awk give up, the
# plug-in asks again.
if [ "$tsl_verb" = snapshot ]; then
	if [ $tsl_logind = 1 ]; then set -- "$@" /run/systemd/sessions/*; fi
	exec awk -v logind=$tsl_logind -v self="$tsl_me" -v procroot="$tsl_proc" "$tsl_awk" "$@"
fi
# More commands follow at once: the last one brings the table.
if [ "$tsl_after" = 0 ]; then exit 0; fi
# After a command the table is read again: the command changed it.
for tsl_try in $tsl_tries; do
	set -- "$tsl_proc"/[0-9]*
	if [ $tsl_logind = 1 ]; then set -- "$@" /run/systemd/sessions/*; fi
	awk -v logind=$tsl_logind -v self="$tsl_me" -v procroot="$tsl_proc" "$tsl_awk" "$@" 2>/dev/null && exit 0
done
echo "X 5"
)SH";

constexpr bool HoldsNoSingleQuote(std::string_view Text)
{
    return Text.find('\'') == std::string_view::npos;
}
// These travel inside single quotes.
static_assert(HoldsNoSingleQuote(kAwkProgram));
static_assert(HoldsNoSingleQuote(kWriteHelpers));
static_assert(HoldsNoSingleQuote(kRootChecks));
static_assert(HoldsNoSingleQuote(kRootSteps));
static_assert(HoldsNoSingleQuote(kDesktopHelpers));

// Only a list of plain absolute paths goes into the script.
std::string_view PlainToolPath(std::string_view ToolPath)
{
    bool plain = !ToolPath.empty() && ToolPath.front() == '/' &&
                 ToolPath.find_first_not_of(std::string(kPlainPathCharacters) + ":") ==
                     std::string_view::npos;
    return plain ? ToolPath : kToolPath;
}

std::string_view PlainProcRoot(std::string_view ProcRoot)
{
    // Only a plain absolute path goes into the script.
    bool plain = !ProcRoot.empty() && ProcRoot.front() == '/' &&
                 ProcRoot.find_first_not_of(kPlainPathCharacters) == std::string_view::npos;
    return plain ? ProcRoot : kProcRoot;
}

void AppendOctal(std::string& Out, std::string_view Text)
{
    for (unsigned char c : Text) {
        Out += "\\0";
        Out.push_back(static_cast<char>('0' + ((c >> 6) & 7)));
        Out.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
        Out.push_back(static_cast<char>('0' + (c & 7)));
    }
}

void AppendDesktopHelpers(std::string& Out, std::string_view ToolPath)
{
    Out += "\ntsl_toolpath=";
    Out += ToolPath;
    Out += "\ntsl_notool=" + std::to_string(desktop::kNoMessageTool);
    Out += "\ntsl_toolfailed=" + std::to_string(desktop::kMessageToolFailed);
    Out += kDesktopHelpers;
}

void AppendRootCode(std::string& Out, std::string_view ProcRoot, std::string_view ToolPath)
{
    Out += "tsl_proc=";
    Out += ProcRoot;
    Out += kWriteHelpers;
    AppendDesktopHelpers(Out, ToolPath);
    Out += kRootChecks;
    Out += kRootSteps;
}

void AppendAssignment(std::string& Out, const char* Name, std::string_view Value)
{
    Out += Name;
    Out += '=';
    Out += Value;
    Out += '\n';
}

} // namespace

std::string OctalEscape(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size() * 5);
    AppendOctal(out, Text);
    return out;
}

std::string RootCode(std::string_view ProcRoot, std::string_view ToolPath)
{
    std::string code;
    AppendRootCode(code, PlainProcRoot(ProcRoot), PlainToolPath(ToolPath));
    return code;
}

std::string RootChecks(std::string_view ProcRoot)
{
    std::string code = "tsl_proc=";
    code += PlainProcRoot(ProcRoot);
    code += kRootChecks;
    return code;
}

std::string BuildScript(TVerb Verb, uint32_t Id, const TScriptOptions& Options)
{
    const std::string_view procRoot = PlainProcRoot(Options.ProcRoot);
    const std::string_view toolPath = PlainToolPath(Options.ToolPath);
    const bool bCommand = Verb != TVerb::Snapshot;
    // Reserved whole, so that the buffer never moves: a moved one would leave
    // the password behind in freed memory.
    std::string script;
    script.reserve(sizeof(kAwkProgram) + sizeof(kWriteHelpers) * 2 + sizeof(kRootChecks) +
                   sizeof(kRootSteps) + sizeof(kDesktopHelpers) * 2 + sizeof(kShellBody) +
                   (procRoot.size() + toolPath.size()) * 3 + 512 +
                   (Options.Text.size() + Options.SudoPassword.size() +
                    Options.DesktopTitle.size() + Options.DesktopText.size()) *
                       5);
    AppendAssignment(script, "tsl_verb", VerbName(Verb));
    AppendAssignment(script, "tsl_id", std::to_string(Id));
    AppendAssignment(script, "tsl_session",
                     Options.Session ? std::to_string(*Options.Session) : std::string());
    script += "tsl_proc='";
    script += procRoot;
    script += "'\n";
    AppendAssignment(script, "tsl_me",
                     Options.SelfPid != 0 ? std::to_string(Options.SelfPid) : std::string("$$"));
    AppendAssignment(script, "tsl_after", Options.bSnapshotAfter ? "1" : "0");
    script += "tsl_text='";
    AppendOctal(script, Options.Text);
    script += "'\ntsl_dtitle='";
    AppendOctal(script, Options.DesktopTitle);
    script += "'\ntsl_dtext='";
    AppendOctal(script, Options.DesktopText);
    script += "'\n";
    if (bCommand) {
        script += "tsl_pw='";
        AppendOctal(script, Options.SudoPassword);
        script += "'\ntsl_rootcode='";
        AppendRootCode(script, procRoot, toolPath);
        script += "'\n";
        AppendAssignment(script, "tsl_sudotime", std::to_string(Options.SudoTimeoutSeconds));
        AppendAssignment(script, "tsl_textmax", std::to_string(kSudoTextMax));
        AppendAssignment(script, "tsl_nosudo", std::to_string(kSudoMissing));
        AppendAssignment(script, "tsl_needpw", std::to_string(kSudoNeedsPassword));
        AppendAssignment(script, "tsl_wrongpw", std::to_string(kSudoWrongPassword));
        AppendAssignment(script, "tsl_notallowed", std::to_string(kSudoNotAllowed));
        AppendAssignment(script, "tsl_toolong", std::to_string(kSudoMessageTooLong));
    }
    script += "tsl_awk='";
    script += kAwkProgram;
    script += "'\n";
    script += kWriteHelpers;
    AppendDesktopHelpers(script, toolPath);
    script += '\n';
    script += kShellBody;
    return script;
}

} // namespace ts::ssh
