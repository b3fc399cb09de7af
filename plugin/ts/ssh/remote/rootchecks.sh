# The checks of the root code, which runs as "sh -s -- STEP ARGS..." (from
# the gate of sudo) with the code on standard input, after the texts it is to
# show (tsl_text, tsl_dtitle, tsl_dtext): it trusts none of its arguments
# nor the texts. Ids must be plain decimals in range, the
# message octal escapes without control characters, and every process is
# checked to be in the named session right before it is acted on; the
# session rule is the one of snapshot.awk, in sh. Travels inside single
# quotes: none in here.
# shellcheck shell=sh
# shellcheck disable=SC2154,SC2034 # a fragment: tsl_proc comes before it; the steps set tsl_session and tsl_me and read tsl_y

tsl_end() { echo "T $1"; exit 0; }
tsl_logind=0
if [ -d "$tsl_logindroot/system" ] && [ -d "$tsl_logindroot/sessions" ]; then tsl_logind=1; fi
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
# The real uid of process $1 (the first "Uid:" value of its status) into
# tsl_ru.
tsl_ruid() {
	tsl_ru=
	tsl_n=0
	while IFS= read -r tsl_l; do
		tsl_n=$((tsl_n + 1))
		case $tsl_l in Uid:*) ;; *) continue ;; esac
		[ $tsl_n -gt 1 ] || return 1
		set -f
		# shellcheck disable=SC2086 # the fields of the line
		set -- $tsl_l
		set +f
		tsl_decimal "$2" && [ "$tsl_d" -lt 4294967295 ] && tsl_ru=$tsl_d
		break
	done <"$tsl_proc/$1/status"
	[ -n "$tsl_ru" ]
}
# The id of logind session name $1 ("N" or "cN") into tsl_cs.
tsl_lid() {
	case $1 in
	c[1-9]*)
		tsl_c=${1#c}
		case $tsl_c in *[!0-9]*|??????????*) return 1 ;; esac
		[ "$tsl_c" -lt 268435456 ] || return 1
		tsl_cs=$((tsl_logindbase + tsl_c)) ;;
	[1-9]*)
		case $1 in *[!0-9]*|???????????*) return 1 ;; esac
		[ "$1" -lt "$tsl_logindbase" ] || return 1
		tsl_cs=$1 ;;
	*) return 1 ;;
	esac
}
# The logind scope that the cgroup of process $1 names, exactly
# /user.slice/user-UID.slice/session-NAME.scope: its session into tsl_cs,
# its UID into tsl_cu.
tsl_scope() {
	while IFS= read -r tsl_l || [ -n "$tsl_l" ]; do
		case $tsl_l in
		0::*) tsl_l=${tsl_l#0::} ;;
		*:name=systemd:*)
			case ${tsl_l%%:name=systemd:*} in ""|*[!0-9]*) tsl_l=; continue ;; esac
			tsl_l=${tsl_l#*:name=systemd:} ;;
		*) tsl_l=; continue ;;
		esac
		case $tsl_l in /user.slice/user-*.slice/session-*.scope) ;; *) tsl_l=; continue ;; esac
		tsl_c=${tsl_l#/user.slice/user-}
		tsl_cu=${tsl_c%%.slice/session-*}
		tsl_c=${tsl_c#*.slice/session-}
		tsl_c=${tsl_c%.scope}
		tsl_l=
		case $tsl_cu in ""|*[!0-9]*|0?*|???????????*) continue ;; esac
		[ "$tsl_cu" -lt 4294967295 ] || continue
		case $tsl_c in */*) continue ;; esac
		tsl_lid "$tsl_c" && return 0
	done <"$tsl_proc/$1/cgroup"
	return 1
}
# Name and parent of process $1 into tsl_pn and tsl_pp; tsl_pn is empty for
# a process named xrdp-sesman that root does not own.
tsl_parentof() {
	tsl_pn=
	tsl_pp=
	while IFS= read -r tsl_l; do tsl_pp="$tsl_pp$tsl_l "; done <"$tsl_proc/$1/stat" || return 1
	case $tsl_pp in *"("*") "*) ;; *) return 1 ;; esac
	tsl_pn=${tsl_pp#*"("}
	tsl_pn=${tsl_pn%")"*}
	tsl_pp=${tsl_pp##*") "}
	tsl_pp=${tsl_pp#* }
	tsl_pp=${tsl_pp%% *}
	case $tsl_pp in ""|*[!0-9]*) return 1 ;; esac
	if [ "$tsl_pn" = xrdp-sesman ]; then tsl_ruid "$1" && [ "$tsl_ru" = 0 ] || tsl_pn=; fi
}
# The xrdp desktop that process $1, whose parent is $2, descends from into
# tsl_s: the first process below an xrdp-sesman of root whose own parent is no
# such process; 0 when none.
tsl_tree() {
	tsl_s=0 tsl_tc=$1 tsl_tp=$2 tsl_tn=0
	while [ $tsl_tn -lt 128 ] && [ "$tsl_tp" != 0 ]; do
		tsl_parentof "$tsl_tp" || return 0
		if [ "$tsl_pn" = xrdp-sesman ]; then
			tsl_ta=$tsl_pp
			if [ "$tsl_ta" = 0 ] || ! tsl_parentof "$tsl_ta" || [ "$tsl_pn" != xrdp-sesman ]; then
				tsl_s=$((tsl_xrdpbase + tsl_tc))
				return 0
			fi
			tsl_pp=$tsl_ta
		fi
		tsl_tc=$tsl_tp
		tsl_tp=$tsl_pp
		tsl_tn=$((tsl_tn + 1))
	done
}
# The session and terminal number of live process $1 into tsl_s and tsl_y,
# by the listing rules: audit session id; else the logind scope of its
# cgroup while it runs as the user of the scope; else, without logind, the xrdp
# desktop it descends from; else 0. Kernel threads 0. False when it is gone
# or has ended.
tsl_sid() {
	tsl_t=
	while IFS= read -r tsl_l; do tsl_t="$tsl_t$tsl_l "; done <"$tsl_proc/$1/stat" || return 1
	case $tsl_t in *") "*) ;; *) return 1 ;; esac
	tsl_t=${tsl_t##*") "}
	tsl_q=$1
	set -f
	# shellcheck disable=SC2086 # the fields of stat
	set -- $tsl_t
	set +f
	case $1 in Z|X) return 1 ;; esac
	case $2 in ""|*[!0-9]*|???????????*) return 1 ;; esac
	case $5 in ""|*[!0-9]*|???????????*) return 1 ;; esac
	case $7 in ""|*[!0-9]*|???????????*) return 1 ;; esac
	tsl_y=$5
	if [ $(($7 / 2097152 % 2)) = 1 ]; then tsl_s=0; return 0; fi
	tsl_qp=$2
	tsl_l=
	IFS= read -r tsl_l <"$tsl_proc/$tsl_q/sessionid"
	if tsl_decimal "$tsl_l" && [ "$tsl_d" -lt 4294967295 ]; then tsl_s=$tsl_d; return 0; fi
	[ -r "$tsl_proc/$tsl_q/cgroup" ] || return 1
	if tsl_scope "$tsl_q"; then
		tsl_ruid "$tsl_q" || return 1
		if [ "$tsl_ru" = "$tsl_cu" ]; then tsl_s=$tsl_cs; return 0; fi
	fi
	tsl_s=0
	[ "$tsl_logind" = 1 ] || tsl_tree "$tsl_q" "$tsl_qp"
	return 0
}
# The start time of process $1 (field 22 of its stat) into tsl_b: with the
# id, it names one process; a number taken again by another one differs.
tsl_start() {
	tsl_b=
	while IFS= read -r tsl_l; do tsl_b="$tsl_b$tsl_l "; done <"$tsl_proc/$1/stat" || return 1
	case $tsl_b in *") "*) ;; *) return 1 ;; esac
	set -f
	# shellcheck disable=SC2086 # the fields of stat
	set -- ${tsl_b##*") "}
	set +f
	[ $# -ge 20 ] || return 1
	shift 19
	case $1 in ""|*[!0-9]*) return 1 ;; esac
	tsl_b=$1
}
# True when process $1 may be acted on: an id kill() takes as one process,
# not the shell of the caller, this shell or sudo, and in session
# $tsl_session; its start time, read before the check, into tsl_b0.
tsl_target() {
	tsl_id "$1" && [ "$1" -le 2147483647 ] && [ "$1" != "$tsl_me" ] && [ "$1" != $$ ] &&
		[ "$1" != "$PPID" ] && tsl_start "$1" && tsl_b0=$tsl_b && tsl_sid "$1" && [ "$tsl_s" = "$tsl_session" ]
}
# True when process $1 is still the one that started at tsl_b0: between the
# check and the signal its number may have gone to another process.
tsl_same() { tsl_start "$1" && [ "$tsl_b" = "$tsl_b0" ]; }
# The device of terminal number $1 into tsl_t; false for none we write to.
tsl_tty() {
	tsl_ma=$(($1 / 256 % 4096))
	# shellcheck disable=SC2017 # the division drops the low bits on purpose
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
