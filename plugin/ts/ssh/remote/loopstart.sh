# What a session for the root loop (rootloop.sh) runs as the account: the
# gate of the root code, as root itself or under sudo -n, never with a
# password. The plug-in sends the code only once the gate said tsl-run;
# anything else it reads (sudo's refusal, "T code") means no loop. One
# command in braces: sh reads it whole, so nothing after it is taken as
# script.

LC_ALL=C
export LC_ALL
{
	tsl_uid=
	# shellcheck disable=SC2034 # tsl_g and tsl_l take the fields around the uid
	while read -r tsl_f tsl_g tsl_uid tsl_l; do [ "$tsl_f" = Uid: ] && break; tsl_uid=; done </proc/self/status
	# shellcheck disable=SC2016 # expanded by root's sh
	tsl_gate='echo tsl-run; IFS= read -r tsl_l; [ "$tsl_l" = tsl-code ] && exec sh -s -- "$@"; echo "T 22"'
	if [ "$tsl_uid" = 0 ]; then exec sh -c "$tsl_gate" tsl loop; fi
	if command -v sudo >/dev/null 2>&1; then exec sudo -n -- sh -c "$tsl_gate" tsl loop 2>&1; fi
	echo "T 1"
}
