# The loop of the root code: one run of it (as "sh -s -- loop" from the
# gate) serves the kills of a run of requests, one request line in, one
# answer line "T code" out, each checked as the kill step checks its
# arguments. It trusts no line: at most tsl_loopmax of them, each at most
# tsl_loopline bytes and exactly "kill PID SESSION|-"; anything else is
# answered "T 22" and ends the loop. Travels inside single quotes: none in
# here.
# shellcheck shell=sh
# shellcheck disable=SC2154,SC2034 # a fragment: the checks before it set tsl_s and the rest

if [ $# = 1 ] && [ "$1" = loop ]; then
	exec 2>/dev/null
	echo tsl-loop
	# dd bounds what is read at all, so no line grows without end: at most
	# two reads per request, each passed on as it comes.
	dd bs=$((tsl_loopline + 1)) count=$((tsl_loopmax * 2)) 2>/dev/null | {
		# This process and those above it (sh, sudo, the shell of the account,
		# sshd): a kill never cuts the loop or the connection it came by.
		tsl_chain=" "
		tsl_q=self
		tsl_n=0
		while [ $tsl_n -lt 64 ]; do
			tsl_l=
			IFS= read -r tsl_l <"/proc/$tsl_q/stat" || break
			tsl_chain="$tsl_chain${tsl_l%% *} "
			tsl_l=${tsl_l##*") "}
			tsl_q=${tsl_l#* }
			tsl_q=${tsl_q%% *}
			case $tsl_q in ""|*[!0-9]*|0|1) break ;; esac
			tsl_n=$((tsl_n + 1))
		done
		tsl_me=0
		tsl_n=0
		while IFS= read -r tsl_r; do
			tsl_n=$((tsl_n + 1))
			{ [ $tsl_n -le "$tsl_loopmax" ] && [ ${#tsl_r} -le "$tsl_loopline" ]; } || { echo "T 22"; exit 0; }
			case $tsl_r in "kill "*" "*) ;; *) echo "T 22"; exit 0 ;; esac
			tsl_p=${tsl_r#kill }
			tsl_v=${tsl_p#* }
			tsl_p=${tsl_p%% *}
			{ [ "$tsl_r" = "kill $tsl_p $tsl_v" ] && tsl_id "$tsl_p" && [ "$tsl_p" -le 2147483647 ] &&
				{ [ "$tsl_v" = - ] || tsl_session0 "$tsl_v"; }; } || { echo "T 22"; exit 0; }
			case $tsl_chain in *" $tsl_p "*) echo "T 35"; continue ;; esac
			if [ "$tsl_v" != - ]; then
				tsl_session=$tsl_v
				{ tsl_target "$tsl_p" && tsl_same "$tsl_p"; } || { echo "T 3"; continue; }
			fi
			if kill -s KILL "$tsl_p"; then echo "T 0"
			elif [ -d "$tsl_proc/$tsl_p" ]; then echo "T 1"
			else echo "T 3"; fi
		done
	}
	exit 0
fi
