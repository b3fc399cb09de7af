# Shared by the remote script and the root code: the logind names of session
# ids, and the reset of desktops. An xrdp desktop loses its client when the
# xrdp process connected to one of its sockets ends; an X2Go session is
# suspended by the own tool of X2Go, as its user. Travels inside single quotes
# (the root code): none in here.
# shellcheck shell=sh
# shellcheck disable=SC2154,SC2034 # a fragment: the assignments before it set tsl_proc, tsl_logindbase and the rest; what it sets, the steps read

tsl_nl="
"
# The logind name of session id $1 into tsl_ln: "N", or "cN" in the range
# of logind; false for an xrdp desktop.
tsl_lname() {
	tsl_ln=
	if [ "$1" -lt "$tsl_logindbase" ]; then tsl_ln=$1
	elif [ "$1" -lt $((tsl_logindbase + 268435456)) ] && [ "$1" -gt "$tsl_logindbase" ]; then
		tsl_ln=c$(($1 - tsl_logindbase))
	fi
	[ -n "$tsl_ln" ]
}
# The name of process $1 (from its stat, up to the last ")") into tsl_pn.
tsl_pname() {
	tsl_pn=
	IFS= read -r tsl_l <"$tsl_proc/$1/stat" 2>/dev/null || return 1
	case $tsl_l in *"("*")"*) ;; *) return 1 ;; esac
	tsl_pn=${tsl_l#*"("}
	tsl_pn=${tsl_pn%")"*}
}
# The socket inodes of the descriptors of process $1 as " N N ... " into tsl_si.
tsl_sockets() {
	tsl_si=" "
	tsl_out=$(ls -l "$tsl_proc/$1/fd/" 2>/dev/null) || return 1
	while IFS= read -r tsl_l; do
		case $tsl_l in *" -> socket:["*"]") ;; *) continue ;; esac
		tsl_l=${tsl_l##*" -> socket:["}
		tsl_l=${tsl_l%"]"}
		case $tsl_l in ""|*[!0-9]*) continue ;; esac
		tsl_si="$tsl_si$tsl_l "
	done <<TSLFD
$tsl_out
TSLFD
}
# The network namespace of process $1 into tsl_nn.
tsl_netns() {
	tsl_nn=$(ls -l "$tsl_proc/$1/ns/net" 2>/dev/null)
	case $tsl_nn in *" -> net:["*"]") tsl_nn=${tsl_nn##*" -> "} ;; *) tsl_nn="pid $1" ;; esac
}
# The established TCP connections of the network namespace of process $1
# whose socket is one of the inodes $2 (" N N "), one "NS LOCAL REMOTE" line
# each (NS: $3), or with $4 = r "NS REMOTE LOCAL". An IPv4-mapped IPv6
# address reads as the IPv4 one, so both tables compare.
tsl_tcp() {
	cat "$tsl_proc/$1/net/tcp" "$tsl_proc/$1/net/tcp6" 2>/dev/null |
		awk -v inodes="$2" -v ns="$3" -v rev="$4" "
		function end(s,   a) {
			a = substr(s, 1, index(s, \":\") - 1)
			if (length(a) == 32 && substr(a, 1, 16) == \"0000000000000000\" &&
				(substr(a, 17, 8) == \"FFFF0000\" || substr(a, 17, 8) == \"0000FFFF\")) a = substr(a, 25)
			return a \":\" substr(s, index(s, \":\") + 1)
		}
		\$4 == \"01\" && \$10 ~ /^[0-9]+\$/ && index(inodes, \" \" \$10 \" \") {
			if (rev == \"r\") print ns \" \" end(\$3) \" \" end(\$2)
			else print ns \" \" end(\$2) \" \" end(\$3)
		}"
}
# True when process $1 is a process of the session manager of xrdp that
# runs as root: it may hold what it inherited of other logins.
tsl_manager() {
	tsl_pname "$1" || return 1
	case $tsl_pn in xrdp-sesman|xrdp-sesexec) ;; *) return 1 ;; esac
	tsl_puid "$1" 2>/dev/null && [ "$tsl_u" = 0 ]
}
# True when process $1 is connected to a socket of the session read by
# tsl_sessionsockets: by TCP to one of its connections, or by a unix socket
# whose peer it holds (ss tells the peers; without it TCP alone decides).
tsl_serves() {
	tsl_sockets "$1" || return 1
	[ "$tsl_si" != " " ] || return 1
	tsl_netns "$1"
	tsl_cs=$(tsl_tcp "$1" "$tsl_si" "$tsl_nn")
	while IFS= read -r tsl_l; do
		[ -n "$tsl_l" ] || continue
		case "$tsl_nl$tsl_mc$tsl_nl" in *"$tsl_nl$tsl_l$tsl_nl"*) return 0 ;; esac
	done <<TSLCONN
$tsl_cs
TSLCONN
	command -v ss >/dev/null 2>&1 || return 1
	ss -xn 2>/dev/null | awk -v mine="$tsl_si" -v theirs="$tsl_mi" "
		NF >= 4 && index(mine, \" \" \$(NF - 2) \" \") && index(theirs, \" \" \$NF \" \") { found = 1 }
		END { exit !found }"
}
# The sockets that the processes "$@" of session $tsl_session hold, of
# those that are in it and not of the manager: their inodes into tsl_mi,
# their TCP connections, as the other end sees them, into tsl_mc.
tsl_sessionsockets() {
	tsl_mi=" "
	tsl_mc=
	for tsl_q in "$@"; do
		tsl_target "$tsl_q" || continue
		! tsl_manager "$tsl_q" || continue
		{ tsl_sockets "$tsl_q" && [ "$tsl_si" != " " ]; } || continue
		tsl_mi="$tsl_mi${tsl_si# }"
		tsl_netns "$tsl_q"
		tsl_mc="$tsl_mc$(tsl_tcp "$tsl_q" "$tsl_si" "$tsl_nn" r)$tsl_nl"
	done
}
# The X2Go session name that the command line of agent $1 gives ("-name
# X2GO-NAME") into tsl_xn; false when none or not of the plain characters of X2Go.
tsl_x2goname() {
	tsl_xn=
	tsl_next=
	tsl_out=$(tr "\000" "\n" <"$tsl_proc/$1/cmdline" 2>/dev/null)
	while IFS= read -r tsl_l; do
		if [ -n "$tsl_next" ]; then
			case $tsl_l in X2GO-*) tsl_xn=${tsl_l#X2GO-} ;; esac
			break
		fi
		[ "$tsl_l" != -name ] || tsl_next=1
	done <<TSLCMD
$tsl_out
TSLCMD
	case $tsl_xn in ""|*[!A-Za-z0-9._@-]*) return 1 ;; esac
	[ ${#tsl_xn} -le 255 ]
}
# x2gosuspend-session $tsl_xn as user tsl_u, awaited for 15 seconds; tsl_sc:
# 0, or why not.
tsl_x2gosuspend() {
	tsl_tool=
	tsl_ifs=$IFS
	IFS=:
	for tsl_d in $tsl_toolpath; do
		if [ -f "$tsl_d/x2gosuspend-session" ] && [ -x "$tsl_d/x2gosuspend-session" ]; then
			tsl_tool=$tsl_d/x2gosuspend-session
			break
		fi
	done
	IFS=$tsl_ifs
	[ -n "$tsl_tool" ] || { tsl_sc=$tsl_notool; return; }
	tsl_account || { tsl_sc=2; return; }
	set -- env -i "HOME=$tsl_home" "USER=$tsl_name" "LOGNAME=$tsl_name" \
		"PATH=/usr/local/bin:/usr/bin:/bin" "LANG=C.UTF-8" "$tsl_tool" "$tsl_xn"
	# Root becomes the user, uid and groups; anybody else can only be themselves.
	if [ "${tsl_uid:=$(id -u)}" = 0 ]; then
		if command -v setpriv >/dev/null 2>&1; then
			set -- setpriv "--reuid=$tsl_u" "--regid=$tsl_gid" --init-groups -- "$@"
		elif command -v runuser >/dev/null 2>&1; then set -- runuser -u "$tsl_name" -- "$@"
		else tsl_sc=$tsl_notool; return; fi
	elif [ "$tsl_uid" != "$tsl_u" ]; then tsl_sc=1; return; fi
	( cd "$tsl_home" 2>/dev/null || cd /; exec "$@" </dev/null >/dev/null 2>&1 ) &
	tsl_n=$!
	tsl_watch $tsl_n KILL 15
	if wait $tsl_n; then tsl_sc=0
	elif [ $? -gt 128 ]; then tsl_sc=110
	else tsl_sc=$tsl_toolfailed; fi
	tsl_unwatch
}
