# The loop of the root code: one run of it (as "sh -s -- loop" from the
# gate) serves the privileged acts of a run of requests, one request line
# in, one answer line "T code" out. A kill is checked as the kill step
# checks its arguments; a session verb runs its root step (rootsteps.sh) on
# the processes that "pids" lines before it named, which that step checks
# one by one as ever. It trusts no line: at most tsl_loopmax of them, each at
# most tsl_loopline bytes and exactly one of
#   kill PID SESSION|-
#   pids PID...                  (no answer; the next session verb takes them)
#   logoff|disconnect|message SESSION
# anything else is answered "T 22" and ends the loop. Travels inside single
# quotes: none in here.
# shellcheck shell=sh
# shellcheck disable=SC2154,SC2034 # a fragment: the checks before it set tsl_s and the rest

# The code of the last line "T code" of the answer of a step as tsl_oa; 5
# for anything else.
tsl_ocode() {
	tsl_oa=${1##*"$tsl_nl"}
	case $tsl_oa in "T "[0-9]*) tsl_oa=${tsl_oa#T } ;; *) tsl_oa=5 ;; esac
	case $tsl_oa in *[!0-9]*) tsl_oa=5 ;; esac
}
# The disconnect of session $1 from the processes $tsl_opids: by its kind, as
# a reset finds it (snapshot.awk): xrdp when the session is a desktop of
# xrdp or a process of it has a root xrdp-sesman for its parent, else x2go
# when one is an x2goagent, else a terminal login, hung up. Answers as the
# single step of that kind does.
tsl_loopreset() {
	tsl_okind=terminal
	if [ "$1" -gt "$tsl_xrdpbase" ] && [ "$1" -lt $((tsl_xrdpbase + 4194304)) ]; then tsl_okind=xrdp; fi
	tsl_omembers=
	tsl_oxrdps=
	tsl_oagent=
	tsl_session=$1
	tsl_me=0
	for tsl_op in $tsl_opids; do
		if tsl_target "$tsl_op"; then
			tsl_parentof "$tsl_op" || continue
			tsl_oname=$tsl_pn
			if tsl_manager "$tsl_pp"; then tsl_okind=xrdp
			elif [ "$tsl_okind" = terminal ] && [ "$tsl_oname" = x2goagent ]; then tsl_okind=x2go; tsl_oagent=$tsl_op; fi
			tsl_manager "$tsl_op" || tsl_omembers="$tsl_omembers $tsl_op"
		elif tsl_pname "$tsl_op" && [ "$tsl_pn" = xrdp ]; then
			tsl_oxrdps="$tsl_oxrdps $tsl_op"
		fi
	done
	[ -n "$tsl_omembers" ] || { tsl_oa=3; return; }
	# shellcheck disable=SC2086 # lists of pids, digits only
	case $tsl_okind in
	xrdp) tsl_ocode "$(tsl_rootstep xrdpreset "$1" $tsl_omembers - $tsl_oxrdps)" ;;
	x2go) tsl_ocode "$(tsl_rootstep x2gosuspend "$1" "$tsl_oagent")" ;;
	*) tsl_ocode "$(tsl_rootstep disconnect "$1" $$ $tsl_omembers)" ;;
	esac
}
# The message to session $1 on the terminals and the desktops of the
# processes $tsl_opids: shown on one is done; else the failure of a desktop
# counts before that of the terminals, as for a single request.
tsl_loopmessage() {
	# shellcheck disable=SC2086 # a list of pids, digits only
	if [ ${#tsl_text} -gt "$tsl_textmax" ]; then tsl_oa=$tsl_toolong
	else tsl_ocode "$(tsl_rootstep message "$1" $tsl_opids)"; fi
	[ "$tsl_oa" != 0 ] && [ "$1" != 0 ] || return 0
	tsl_omc=$tsl_oa
	# shellcheck disable=SC2086 # a list of pids, digits only
	if [ ${#tsl_dtext} -gt "$tsl_textmax" ]; then tsl_oa=$tsl_toolong
	else tsl_ocode "$(tsl_rootstep desktop "$1" $tsl_opids)"; fi
	[ "$tsl_oa" != 6 ] || tsl_oa=$tsl_omc
}

if [ $# = 1 ] && [ "$1" = loop ]; then
	exec 2>/dev/null
	echo tsl-loop
	# dd bounds what is read at all, so no line grows without end: at most
	# two reads per request, each passed on as it comes.
	dd bs=$((tsl_loopline + 1)) count=$((tsl_loopmax * 2)) 2>/dev/null | {
		# This process and those above it (sh, sudo, the shell of the account,
		# sshd): a kill never cuts the loop or the connection it came by.
		tsl_ochain=" "
		tsl_q=self
		tsl_n=0
		while [ $tsl_n -lt 64 ]; do
			tsl_l=
			IFS= read -r tsl_l <"/proc/$tsl_q/stat" || break
			tsl_ochain="$tsl_ochain${tsl_l%% *} "
			tsl_l=${tsl_l##*") "}
			tsl_q=${tsl_l#* }
			tsl_q=${tsl_q%% *}
			case $tsl_q in ""|*[!0-9]*|0|1) break ;; esac
			tsl_n=$((tsl_n + 1))
		done
		# The sessions of that chain but that of the system: those of the
		# connection itself, which no session verb of the loop ends.
		tsl_oown=" "
		for tsl_q in $tsl_ochain; do
			tsl_sid "$tsl_q" && [ "$tsl_s" != 0 ] && tsl_oown="$tsl_oown$tsl_s "
		done
		tsl_me=0
		tsl_on=0
		tsl_opids=
		tsl_onp=0
		while IFS= read -r tsl_oq; do
			tsl_on=$((tsl_on + 1))
			{ [ $tsl_on -le "$tsl_loopmax" ] && [ ${#tsl_oq} -le "$tsl_loopline" ]; } || { echo "T 22"; exit 0; }
			case $tsl_oq in
			"kill "*" "*)
				tsl_op=${tsl_oq#kill }
				tsl_ov=${tsl_op#* }
				tsl_op=${tsl_op%% *}
				{ [ "$tsl_oq" = "kill $tsl_op $tsl_ov" ] && tsl_id "$tsl_op" && [ "$tsl_op" -le 2147483647 ] &&
					{ [ "$tsl_ov" = - ] || tsl_session0 "$tsl_ov"; }; } || { echo "T 22"; exit 0; }
				case $tsl_ochain in *" $tsl_op "*) echo "T 35"; continue ;; esac
				if [ "$tsl_ov" != - ]; then
					tsl_session=$tsl_ov
					tsl_me=0
					{ tsl_target "$tsl_op" && tsl_same "$tsl_op"; } || { echo "T 3"; continue; }
				fi
				if kill -s KILL "$tsl_op"; then echo "T 0"
				elif [ -d "$tsl_proc/$tsl_op" ]; then echo "T 1"
				else echo "T 3"; fi
				;;
			"pids "[1-9]*)
				set -f
				# shellcheck disable=SC2086 # the words of the line, checked below
				set -- ${tsl_oq#pids }
				set +f
				[ "$tsl_oq" = "pids $*" ] || { echo "T 22"; exit 0; }
				tsl_onp=$((tsl_onp + $#))
				[ $tsl_onp -le "$tsl_pidmax" ] || { echo "T 22"; exit 0; }
				# Never the loop nor what is above it. Taken a line at a time:
				# adding each id to a long list would copy it each time.
				tsl_ol=
				for tsl_op in "$@"; do
					{ tsl_id "$tsl_op" && [ "$tsl_op" -le 2147483647 ]; } || { echo "T 22"; exit 0; }
					case $tsl_ochain in *" $tsl_op "*) tsl_ol=1 ;; esac
				done
				if [ -z "$tsl_ol" ]; then tsl_opids="$tsl_opids $*"
				else for tsl_op in "$@"; do case $tsl_ochain in *" $tsl_op "*) ;; *) tsl_opids="$tsl_opids $tsl_op" ;; esac; done; fi
				;;
			"logoff "[0-9]*|"disconnect "[0-9]*|"message "[0-9]*)
				tsl_ostep=${tsl_oq%% *}
				tsl_ov=${tsl_oq#* }
				{ [ "$tsl_oq" = "$tsl_ostep $tsl_ov" ] && tsl_session0 "$tsl_ov"; } || { echo "T 22"; exit 0; }
				case $tsl_oown in
				*" $tsl_ov "*) tsl_oa=35 ;;
				*)
					case $tsl_ostep in
					message) tsl_loopmessage "$tsl_ov" ;;
					*) if [ "$tsl_ov" = 0 ]; then tsl_oa=1
						elif [ "$tsl_ostep" = logoff ]; then
							# shellcheck disable=SC2086 # a list of pids, digits only
							tsl_ocode "$(tsl_rootstep logoff "$tsl_ov" $$ $tsl_opids)"
						else tsl_loopreset "$tsl_ov"; fi ;;
					esac ;;
				esac
				echo "T $tsl_oa"
				tsl_opids=
				tsl_onp=0
				;;
			*) echo "T 22"; exit 0 ;;
			esac
		done
	}
	exit 0
fi
