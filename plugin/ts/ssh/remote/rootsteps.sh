# The steps of the root code: one step per call, each the narrowest act with
# the checks that must go with it. It reads nothing but its arguments, the
# texts assigned before the code and /proc, and answers "T code" as its
# last line. A function: the code runs one step as "sh -s -- STEP ARGS...",
# and the loop (rootloop.sh) runs the session verbs of a run with it, each
# in a subshell of its own, since a step ends with exit. Travels inside
# single quotes: none in here.
# shellcheck shell=sh
# shellcheck disable=SC2154,SC2034 # a fragment: the checks and helpers before it set tsl_s and the rest and read tsl_text and the rest

tsl_rootstep() {
	exec </dev/null 2>/dev/null
	[ $# -ge 1 ] || tsl_end 22
	tsl_step=$1
	shift
	case $tsl_step in
	kill)
		# kill PID SESSION|-: the process, only while it is in that session.
		{ [ $# = 2 ] && tsl_id "$1" && [ "$1" -le 2147483647 ]; } || tsl_end 22
		if [ "$2" != - ]; then
			tsl_session0 "$2" || tsl_end 22
			tsl_session=$2
			tsl_me=0
			{ tsl_target "$1" && tsl_same "$1"; } || tsl_end 3
		fi
		kill -s KILL "$1" && tsl_end 0
		[ -d "$tsl_proc/$1" ] && tsl_end 1
		tsl_end 3
		;;
	disconnect|logoff)
		# STEP SESSION ME PID...: HUP, or TERM and two seconds later KILL to what
		# is still in the session, to those processes of it but ME. A session
		# logind manages is logged off by logind.
		{ [ $# -ge 2 ] && tsl_id "$1" && tsl_id "$2"; } || tsl_end 22
		tsl_session=$1
		tsl_me=$2
		shift 2
		if [ "$tsl_step" = logoff ] && [ "$tsl_logind" = 1 ] && tsl_lname "$tsl_session" &&
			[ -f "$tsl_logindroot/sessions/$tsl_ln" ] &&
			loginctl terminate-session "$tsl_ln" >/dev/null; then tsl_end 0; fi
		tsl_sig=HUP
		[ "$tsl_step" = disconnect ] || tsl_sig=TERM
		# Each is checked before any is signalled: a desktop without logind
		# is known by the ancestry of its processes, which the first signals
		# end. A process checked is the same one while its start time is.
		tsl_found=
		for tsl_p in "$@"; do
			tsl_target "$tsl_p" && tsl_found="$tsl_found $tsl_p:$tsl_b0"
		done
		tsl_code=3
		for tsl_e in $tsl_found; do
			{ tsl_start "${tsl_e%%:*}" && [ "$tsl_b" = "${tsl_e#*:}" ]; } || continue
			if kill -s $tsl_sig "${tsl_e%%:*}"; then tsl_code=0; elif [ $tsl_code != 0 ]; then tsl_code=1; fi
		done
		# A log-off that found the session: what outlives SIGTERM gets KILL,
		# those checked above and what else is in the session then. One that
		# found none of it answers so and leaves it be.
		if [ "$tsl_step" = logoff ] && [ $tsl_code != 3 ]; then
			( sleep 2
			for tsl_e in $tsl_found; do
				tsl_start "${tsl_e%%:*}" && [ "$tsl_b" = "${tsl_e#*:}" ] && kill -s KILL "${tsl_e%%:*}"
			done
			# Without logind a session below its base is an audit session,
			# whose processes alone carry its id: grep finds them in one
			# process, where checking every process in sh costs a second of
			# processor time on a busy server, once per log-off.
			set -- "$tsl_proc"/[0-9]*
			if [ "$tsl_logind" = 0 ] && [ "$tsl_session" -lt "$tsl_logindbase" ]; then
				tsl_e=$(grep -l -x -F -e "$tsl_session" "$tsl_proc"/[0-9]*/sessionid)
				set -f
				# shellcheck disable=SC2086 # paths of /proc, no blanks
				set -- $tsl_e
				set +f
			fi
			for tsl_e in "$@"; do
				tsl_e=${tsl_e%/sessionid}
				tsl_target "${tsl_e##*/}" && tsl_same "${tsl_e##*/}" && kill -s KILL "${tsl_e##*/}"
			done
			) </dev/null >/dev/null 2>&1 &
		fi
		tsl_end $tsl_code
		;;
	xrdpreset)
		# xrdpreset SESSION MEMBER... - XRDP...: TERM to each XRDP, a process
		# named xrdp outside the session, that is connected to a socket that a
		# MEMBER of the session holds, checked right before: the client of the
		# desktop drops, the desktop runs on. No XRDP connected: nothing to do.
		{ [ $# -ge 2 ] && tsl_id "$1"; } || tsl_end 22
		tsl_session=$1
		tsl_me=0
		shift
		tsl_members=
		tsl_xrdps=
		tsl_after=
		for tsl_p in "$@"; do
			case $tsl_p in ""|*[!0-9-]*) tsl_end 22 ;; esac
			if [ -n "$tsl_after" ]; then tsl_xrdps="$tsl_xrdps $tsl_p"
			elif [ "$tsl_p" = - ]; then tsl_after=1
			else tsl_members="$tsl_members $tsl_p"; fi
		done
		[ -n "$tsl_after" ] || tsl_end 22
		# shellcheck disable=SC2086 # a list of pids, digits only
		tsl_sessionsockets $tsl_members
		tsl_code=0
		for tsl_p in $tsl_xrdps; do
			{ tsl_id "$tsl_p" && [ "$tsl_p" -le 2147483647 ]; } || continue
			{ tsl_sid "$tsl_p" && [ "$tsl_s" != "$tsl_session" ]; } || continue
			{ tsl_pname "$tsl_p" && [ "$tsl_pn" = xrdp ]; } || continue
			tsl_serves "$tsl_p" || continue
			kill -s TERM "$tsl_p" || tsl_code=1
		done
		tsl_end $tsl_code
		;;
	x2gosuspend)
		# x2gosuspend SESSION AGENT: the suspend of the X2Go session whose agent,
		# a process named x2goagent of the session, is AGENT, as its user.
		{ [ $# = 2 ] && tsl_id "$1" && tsl_id "$2" && [ "$2" -le 2147483647 ]; } || tsl_end 22
		tsl_session=$1
		tsl_me=0
		{ tsl_target "$2" && tsl_pname "$2" && [ "$tsl_pn" = x2goagent ] && tsl_puid "$2" &&
			tsl_x2goname "$2"; } || tsl_end 3
		tsl_x2gosuspend
		tsl_end "$tsl_sc"
		;;
	message)
		# message SESSION PID...: the text of tsl_text to the terminal of each
		# of those processes that is in the session.
		{ [ $# -ge 1 ] && tsl_session0 "$1" && tsl_plain "$tsl_text"; } || tsl_end 22
		tsl_session=$1
		tsl_me=0
		shift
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
		# desktop SESSION PID...: the message of tsl_dtitle and tsl_dtext on the
		# displays that those processes of the session name.
		{ [ $# -ge 1 ] && tsl_id "$1" && tsl_plain "$tsl_dtitle" && tsl_plain "$tsl_dtext"; } || tsl_end 22
		tsl_session=$1
		tsl_me=0
		shift
		tsl_pids=
		for tsl_p in "$@"; do tsl_target "$tsl_p" && tsl_pids="$tsl_pids $tsl_p"; done
		# shellcheck disable=SC2086 # a list of pids
		tsl_deliver $tsl_pids
		tsl_end "$tsl_dcode"
		;;
	esac
	tsl_end 22
}
