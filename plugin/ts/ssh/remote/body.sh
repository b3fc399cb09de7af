# The body of the remote script: the verbs, then the snapshot. The text to
# write goes through printf %b as data, never as a format or a command. Runs
# after the assignments, the helpers and tsl_awk.
# shellcheck shell=sh
# shellcheck disable=SC2154 # a fragment: the assignments before it set tsl_verb and the rest

LC_ALL=C
export LC_ALL
echo TSL1
set -- "$tsl_proc"/[0-9]*
if [ ! -e "$1" ]; then echo "X 2"; exit 0; fi
tsl_logind=0
if [ -d "$tsl_logindroot/system" ] && [ -d "$tsl_logindroot/sessions" ]; then tsl_logind=1; fi
tsl_nl='
'
# mawk gives up on a file that vanishes between open and read (a process
# that ended meanwhile): awk prints only at its end, so a try that failed
# printed nothing and the next one reads the table afresh.
tsl_tries="1 2 3"
# The snapshot's awk with what every mode of it reads; more -v before the program.
tsl_runawk() {
	awk -v logind="$tsl_logind" -v sessdir="$tsl_logindroot/sessions/" -v logindbase="$tsl_logindbase" \
		-v xrdpbase="$tsl_xrdpbase" -v self="$tsl_me" -v procroot="$tsl_proc" -v details="$tsl_details" "$@"
}
# The snapshot of the processes and sessions in "$@". With the details, a
# second awk reads the owners beside it (see read_owners in the awk).
tsl_snapshot() {
	if [ "$tsl_details" = 1 ]; then
		tsl_runawk -v mode=owners "$tsl_awk" "$@" 2>/dev/null | tsl_runawk -v owners=- "$tsl_awk" "$@"
	else
		tsl_runawk "$tsl_awk" "$@"
	fi
}
# The processes of session $tsl_id as "pid:terminal" words (mode $1: targets),
# or what a reset acts on (reset).
tsl_targets() {
	tsl_mode=${1:-targets}
	for tsl_try in $tsl_tries; do
		set -- "$tsl_proc"/[0-9]*
		tsl_runawk -v mode="$tsl_mode" -v target="$tsl_id" "$tsl_awk" "$@" 2>/dev/null && return 0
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
# What root's sh reads on standard input: the texts, then the root code.
# Neither is an argument of sudo, so its log names the step and ids alone.
tsl_rootinput() {
	printf "tsl_text='%s'\ntsl_dtitle='%s'\ntsl_dtext='%s'\n%s\n" "$tsl_text" "$tsl_dtitle" "$tsl_dtext" "$tsl_rootcode"
}
# The command sudo runs: a short fixed gate that says it runs, then takes
# the code from standard input only after the line tsl-code, so that a
# password line sudo did not read is never run.
# shellcheck disable=SC2016 # expanded by root's sh
tsl_gate='echo tsl-run; IFS= read -r tsl_l; [ "$tsl_l" = tsl-code ] && exec sh -s -- "$@"; echo "T 22"'
# One sudo run of root step "$@" with -n, or with -S and the password: one
# line on standard input, and the code only once the gate runs. sudo reads
# another line after a wrong password: it finds the end of input, so that
# is one failed attempt, and the code is never offered as a password (a
# sudo that words its refusal otherwise meets the time-out). printf
# is the shell's own, so the password is in no argument list. sudo's
# complaints and the step's answer come out; a run that takes too long
# answers 110.
tsl_sudo() {
	tsl_f=
	if [ "$1" = -S ]; then
		shift
		if ! tsl_f=$(mktemp -d 2>/dev/null) || ! mkfifo -m 600 "$tsl_f/out"; then echo; echo "T 5"; return; fi
		exec 4>&1
		# shellcheck disable=SC2024,SC2094 # sudo's answer to a FIFO of ours, read by the writer
		{ printf '%b\n' "$tsl_pw"
		# shellcheck disable=SC2094 # sudo writes it, this side reads it
		exec 3<"$tsl_f/out"
		# Until the gate runs, or sudo asks again (its words under LC_ALL=C)
		# or ends; what else it says (a lecture) is passed on.
		while IFS= read -r tsl_l <&3; do
			case $tsl_l in
			tsl-run) echo tsl-code; tsl_rootinput; break ;;
			*"try again"*) printf '%s\n' "$tsl_l" >&4; break ;;
			*) printf '%s\n' "$tsl_l" >&4 ;;
			esac
		done
		exec >&-
		cat <&3 >&4
		} | sudo -k -S -p '' -- sh -c "$tsl_gate" tsl "$@" >"$tsl_f/out" 2>&1 &
	else
		shift
		{ echo tsl-code; tsl_rootinput; } | sudo -n -- sh -c "$tsl_gate" tsl "$@" 2>&1 &
	fi
	tsl_s=$!
	tsl_watch $tsl_s TERM "$tsl_sudotime"
	wait $tsl_s
	tsl_st=$?
	tsl_unwatch
	[ -z "$tsl_f" ] || rm -rf "$tsl_f"
	if [ $tsl_st -gt 128 ]; then echo; echo "T 110"; fi
}
# The effective uid into tsl_uid, from the shell's own status: no process for it.
tsl_myuid() {
	[ -z "$tsl_uid" ] || return 0
	# shellcheck disable=SC2034 # tsl_g and tsl_l take the fields around the uid
	while read -r tsl_f tsl_g tsl_uid tsl_l; do [ "$tsl_f" = Uid: ] && break; tsl_uid=; done </proc/self/status
	[ -n "$tsl_uid" ] || tsl_uid=$(id -u)
}
# In a run (more commands follow), "U 1" tells the plug-in that the
# requests after this one can go to one run of the root code: we are root,
# or sudo -n just let us in.
tsl_loophint() {
	[ "$tsl_after" = 0 ] || return 0
	[ "$tsl_sudon" = 1 ] || { tsl_myuid; [ "$tsl_uid" = 0 ]; } && echo "U 1"
}
# Runs root step "$@" through sudo, at most once per command: sudo -n (a
# rule without password, or a valid timestamp), else, when sudo asks for a
# password and the computer was opened with one, sudo -S with it. tsl_rc:
# the step's code, or why sudo refused. False for root, whom sudo gives
# nothing more.
tsl_privileged() {
	tsl_myuid
	[ "$tsl_uid" != 0 ] || return 1
	if ! command -v sudo >/dev/null 2>&1; then tsl_rc=$tsl_nosudo; return 0; fi
	tsl_out=$(tsl_sudo -n "$@")
	case $tsl_out in
	*"password is required"*)
		case $(type printf 2>/dev/null) in *builtin*)
			[ -z "$tsl_pw" ] || tsl_out=$(tsl_sudo -S "$@") ;;
		esac ;;
	*) case ${tsl_out##*"$tsl_nl"} in "T "*[0-9]) tsl_sudon=1 ;; esac ;;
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
	# shellcheck disable=SC2086 # a list of pids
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
	# shellcheck disable=SC2086 # a list of pids
	tsl_deliver $tsl_own
	[ "$tsl_dcode" = 6 ] && [ -n "$tsl_pids" ] || return 0
	case " $tsl_nosudo $tsl_needpw $tsl_wrongpw $tsl_notallowed " in
	*" ${tsl_rc:-none} "*) tsl_dcode=$tsl_rc ;;
	*) [ ${#tsl_dtext} -le "$tsl_textmax" ] || { tsl_dcode=$tsl_toolong; return 0; }
		# shellcheck disable=SC2086 # a list of pids
		tsl_privileged desktop "$tsl_id" $tsl_pids && tsl_dcode=$tsl_rc ;;
	esac
}
# True when process $1 belongs to session $tsl_session.
tsl_in_session() {
	case $(tsl_runawk -v mode=targets -v target="$tsl_session" -v self= "$tsl_awk" "$tsl_proc/$1" 2>/dev/null) in
	"$1:"*) return 0 ;;
	esac
	return 1
}
# Root step "$@" as root: through sudo, or, when we are root, by the root
# code itself. tsl_rc: its code, or why sudo refused.
tsl_asroot() {
	tsl_privileged "$@" && return 0
	tsl_out=$(sh -c "$tsl_rootcode" tsl "$@" 2>&1)
	tsl_last=${tsl_out##*"$tsl_nl"}
	case $tsl_last in "T "*[0-9]) tsl_rc=${tsl_last#T } ;; *) tsl_rc=5 ;; esac
}
# Reset of a desktop: for xrdp the end of the xrdp process that serves its
# client (root's step checks each process and each connection), for X2Go
# its suspend as its user, by ourselves when that is us. tsl_code.
tsl_reset() {
	tsl_kind=
	tsl_members=
	tsl_xrdps=
	tsl_agent=
	while read -r tsl_f tsl_v; do
		case $tsl_f in
		K) tsl_kind=$tsl_v ;;
		M) tsl_members="$tsl_members $tsl_v" ;;
		C) tsl_xrdps="$tsl_xrdps $tsl_v" ;;
		A) tsl_agent=$tsl_v ;;
		esac
	done <<TSLRESET
$tsl_resetinfo
TSLRESET
	case $tsl_kind in
	xrdp)
		# shellcheck disable=SC2086 # lists of pids
		tsl_asroot xrdpreset "$tsl_id" $tsl_members - $tsl_xrdps
		tsl_code=$tsl_rc ;;
	x2go)
		tsl_code=3
		if ! tsl_puid "$tsl_agent" 2>/dev/null; then :
		elif [ "$tsl_u" = "${tsl_uid:=$(id -u)}" ] && tsl_x2goname "$tsl_agent"; then
			tsl_x2gosuspend
			tsl_code=$tsl_sc
		else
			tsl_asroot x2gosuspend "$tsl_id" "$tsl_agent"
			tsl_code=$tsl_rc
		fi ;;
	esac
	echo "R $tsl_code"
}
case $tsl_verb in
kill)
	if [ "$tsl_id" -lt 1 ] || [ "$tsl_id" -gt 2147483647 ]; then echo "R 3"
	elif tsl_ours "$tsl_id"; then echo "R 35"
	elif [ -n "$tsl_session" ] && ! tsl_in_session "$tsl_id"; then echo "R 3"
	elif kill -s KILL "$tsl_id" 2>/dev/null; then tsl_loophint; echo "R 0"
	elif [ ! -d "$tsl_proc/$tsl_id" ]; then echo "R 3"
	elif tsl_privileged kill "$tsl_id" "${tsl_session:--}"; then tsl_loophint; echo "R $tsl_rc"
	else echo "R 1"; fi
	;;
disconnect|logoff)
	if [ "$tsl_id" -eq 0 ]; then echo "R 1"
	else
		tsl_list=$(tsl_targets)
		tsl_resetinfo=
		if [ "$tsl_verb" = disconnect ] && [ -n "$tsl_list" ] && [ "$tsl_list" != "!own" ]; then
			tsl_resetinfo=$(tsl_targets reset)
		fi
		if [ "$tsl_list" = "!own" ]; then echo "R 35"
		elif [ "$tsl_verb" = logoff ] && [ $tsl_logind = 1 ] && tsl_lname "$tsl_id" &&
			[ -f "$tsl_logindroot/sessions/$tsl_ln" ] &&
			loginctl terminate-session "$tsl_ln" </dev/null >/dev/null 2>&1; then echo "R 0"
		elif [ -z "$tsl_list" ]; then echo "R 3"
		elif [ "$tsl_verb" = disconnect ]; then
			case ${tsl_resetinfo%%"$tsl_nl"*} in
			"K terminal") tsl_signal HUP ;;
			"K xrdp"|"K x2go") tsl_reset ;;
			*) echo "R 5" ;;
			esac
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
	# shellcheck disable=SC2086 # a list of pids
	if [ -z "$tsl_pids" ]; then :
	elif [ ${#tsl_text} -gt "$tsl_textmax" ]; then [ "$tsl_code" = 0 ] || tsl_code=$tsl_toolong
	elif tsl_privileged message "$tsl_id" $tsl_pids; then [ "$tsl_code" = 0 ] || tsl_code=$tsl_rc
	elif [ "$tsl_code" -ne 0 ]; then tsl_code=13; fi
	# The desktops as well: shown on one is done; else a desktop's failure
	# counts before the terminals'.
	tsl_desktop
	if [ "$tsl_code" != 0 ] && [ "$tsl_dcode" != 6 ]; then tsl_code=$tsl_dcode; fi
	echo "R $tsl_code"
	;;
esac
case $tsl_verb in disconnect|logoff|message) tsl_loophint ;; esac
# A snapshot alone takes no further process: should awk give up, the
# plug-in asks again.
if [ "$tsl_verb" = snapshot ]; then
	if [ $tsl_logind = 1 ]; then set -- "$@" "$tsl_logindroot"/sessions/*; fi
	if [ "$tsl_details" = 1 ]; then tsl_snapshot "$@"; exit; fi
	exec awk -v logind=$tsl_logind -v sessdir="$tsl_logindroot/sessions/" -v logindbase="$tsl_logindbase" \
		-v xrdpbase="$tsl_xrdpbase" -v self="$tsl_me" -v procroot="$tsl_proc" -v details="$tsl_details" \
		"$tsl_awk" "$@"
fi
# More commands follow at once: the last one brings the table.
if [ "$tsl_after" = 0 ]; then exit 0; fi
# After a command the table is read again: the command changed it.
# shellcheck disable=SC2034 # tsl_try counts the tries
for tsl_try in $tsl_tries; do
	set -- "$tsl_proc"/[0-9]*
	if [ $tsl_logind = 1 ]; then set -- "$@" "$tsl_logindroot"/sessions/*; fi
	tsl_snapshot "$@" 2>/dev/null && exit 0
done
echo "X 5"
