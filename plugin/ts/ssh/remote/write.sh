# Shared by the remote script and the root code: a watch that ends a process
# that takes too long, and the write of the message to one terminal. Travels
# inside single quotes (the root code): none in here.
# shellcheck shell=sh
# shellcheck disable=SC2154 # a fragment: tsl_text is set before it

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
	# shellcheck disable=SC2064 # the pid of the sleep, known now
	trap "kill -s KILL $tsl_z 2>/dev/null; exit 0" TERM
	[ -z "$tsl_x" ] || { kill -s KILL $tsl_z 2>/dev/null; exit 0; }
	wait $tsl_z && kill -s "$2" "$1" ) </dev/null >/dev/null 2>&1 &
	tsl_k=$!
}
tsl_unwatch() { kill "$tsl_k" 2>/dev/null; }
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
