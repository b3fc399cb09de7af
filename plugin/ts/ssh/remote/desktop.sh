# Messages to desktops, shared by the remote script and the root code: the
# displays that the environments of the processes of a session name, and a
# message window on each, run as the user of those processes with the
# variables of that display alone. The tools come from tsl_toolpath, never
# the PATH of the caller; the title and text are octal escapes in tsl_dtitle
# and tsl_dtext and reach a tool as one argument of their own or on its
# standard input, never a shell. Travels inside single quotes: none in here.
# shellcheck shell=sh
# shellcheck disable=SC2154 # a fragment: the assignments before it set tsl_proc, tsl_notool and the rest

tsl_dnl="
"
# Where the tools that change the user are looked for.
tsl_syspath=/usr/bin:/bin:/usr/sbin:/sbin
# The uid that process $1 runs as (real and effective) into tsl_u.
tsl_puid() {
	tsl_u=
	while IFS= read -r tsl_l; do
		case $tsl_l in Uid:*) ;; *) continue ;; esac
		set -f
		# shellcheck disable=SC2086 # the fields of the line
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
	tsl_dv="" tsl_da="" tsl_dw="" tsl_dr="" tsl_db="" tsl_dl=""
	[ -r "$tsl_proc/$1/environ" ] || return 1
	tsl_envtext=$(dd if="$tsl_proc/$1/environ" bs=131072 count=1 2>/dev/null | tr "\012\000" "\001\012")
	while IFS= read -r tsl_l; do
		case $tsl_l in *[!\ -~]*) continue ;; esac
		[ ${#tsl_l} -le 1100 ] || continue
		tsl_v=${tsl_l#*=}
		[ -n "$tsl_v" ] || continue
		case $tsl_l in
		DISPLAY=*)
			case $tsl_v in *[!A-Za-z0-9._/:-]*|*:|*:*[!0-9.]*|*:.*|*.|*:*.*.*) ;; :[0-9]*) tsl_dv=$tsl_v ;; esac ;;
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
# True when $1 is a socket, no link, that uid $2 owns.
tsl_socket() {
	{ [ ! -h "$1" ] && [ -S "$1" ]; } || return 1
	tsl_ls=$(ls -nd -- "$1" 2>/dev/null) || return 1
	tsl_w=$2
	set -f
	# shellcheck disable=SC2086 # the fields of the line
	set -- $tsl_ls
	set +f
	[ "$3" = "$tsl_w" ]
}
# Keeps of the display read last what a socket of user tsl_u backs: the
# socket of the X display in tsl_xdir, else that of the Wayland display;
# false for neither.
tsl_owned() {
	if [ -n "$tsl_dv" ]; then
		tsl_l=${tsl_dv#:}
		tsl_socket "$tsl_xdir/X${tsl_l%%.*}" "$tsl_u" && return 0
		tsl_dv=
	fi
	[ -n "$tsl_dw" ] && [ -n "$tsl_dr" ] || return 1
	case $tsl_dw in /*) tsl_l=$tsl_dw ;; *) tsl_l=$tsl_dr/$tsl_dw ;; esac
	tsl_socket "$tsl_l" "$tsl_u"
}
# True while our child $1 runs (a zombie has ended).
tsl_running() {
	IFS= read -r tsl_l 2>/dev/null <"/proc/$1/stat" || return 1
	case ${tsl_l##*") "} in Z*|X*) return 1 ;; esac
}
# True when $1 is writable by nobody but its owner, and that is root or we
# ourselves: root runs nothing that another account could have replaced.
tsl_trusted() {
	tsl_ls=$(ls -nLd -- "$1" 2>/dev/null) || return 1
	tsl_ifs2=$IFS
	IFS=" "
	set -f
	# shellcheck disable=SC2086 # the fields of the line
	set -- $tsl_ls
	set +f
	IFS=$tsl_ifs2
	case $1 in ?????w*|????????w*) return 1 ;; esac
	[ "$3" = 0 ] || [ "$3" = "${tsl_uid:=$(id -u)}" ]
}
# The path of tool $1 into tsl_tool: the first folder of $2 (a list like
# PATH) that holds it, of those where folder and file are trusted.
tsl_lookup() {
	tsl_ifs=$IFS
	IFS=:
	set -f
	# shellcheck disable=SC2086 # the folders of the tool path
	set -- "$1" $2
	set +f
	IFS=$tsl_ifs
	tsl_n=$1
	shift
	for tsl_d in "$@"; do
		tsl_tool=$tsl_d/$tsl_n
		if [ -f "$tsl_tool" ] && [ -x "$tsl_tool" ] && tsl_trusted "$tsl_d" && tsl_trusted "$tsl_tool"; then
			return 0
		fi
	done
	return 1
}
# The tool for the display in tsl_dv/tsl_dw: its path into tsl_tool.
tsl_findtool() {
	if [ -n "$tsl_dv" ]; then set -- zenity kdialog xmessage; else set -- notify-send gdbus; fi
	for tsl_t in "$@"; do
		tsl_lookup "$tsl_t" "$tsl_toolpath" && return 0
	done
	return 1
}

# The account of uid tsl_u: tsl_name, tsl_gid and tsl_home; false when no
# account has that uid.
tsl_account() {
	tsl_pw_line=$(getent passwd "$tsl_u" 2>/dev/null) ||
		tsl_pw_line=$(awk -F: -v u="$tsl_u" "\$3 == u { print; exit }" /etc/passwd)
	tsl_ifs=$IFS
	IFS=:
	set -f
	# shellcheck disable=SC2086 # the fields of the passwd line
	set -- $tsl_pw_line
	set +f
	IFS=$tsl_ifs
	[ "$3" = "$tsl_u" ] || return 1
	tsl_name=$1 tsl_gid=$4 tsl_home=${6:-/}
}

# Starts the message for the display read last, as user tsl_u; tsl_sc: 0
# started (its process in tsl_started) or shown, else why not.
tsl_show() {
	tsl_findtool || { tsl_sc=$tsl_notool; return; }
	tsl_account || { tsl_sc=2; return; }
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
		tsl_t=$tsl_tool
		if tsl_lookup setpriv "$tsl_syspath"; then
			set -- "$tsl_tool" "--reuid=$tsl_u" "--regid=$tsl_gid" --init-groups -- "$@"
		elif tsl_lookup runuser "$tsl_syspath"; then set -- "$tsl_tool" -u "$tsl_name" -- "$@"
		else tsl_sc=$tsl_notool; return; fi
		tsl_tool=$tsl_t
	elif [ "$tsl_uid" != "$tsl_u" ]; then tsl_sc=1; return; fi
	tsl_sc=0
	if [ "${tsl_tool##*/}" = xmessage ]; then
		( cd "$tsl_home" 2>/dev/null || cd /; printf "%s" "$tsl_body" | "$@" >/dev/null 2>&1 ) &
		tsl_started="$tsl_started $!"
	elif [ -n "$tsl_dv" ]; then
		( cd "$tsl_home" 2>/dev/null || cd /; exec "$@" </dev/null >/dev/null 2>&1 ) &
		tsl_started="$tsl_started $!"
	else
		# A notification is handed over at once: its end is awaited, those
		# of all places side by side.
		( cd /; exec "$@" </dev/null >/dev/null 2>&1 ) &
		tsl_n=$!
		tsl_watch $tsl_n KILL 5
		tsl_notes="$tsl_notes $tsl_n:$tsl_k"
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
# has none recorded), whose socket that user owns; tsl_places of them at most.
# tsl_dcode: 0 shown on one at least, 6 no display, else why not. A dialog
# that has not failed after a second is shown.
tsl_deliver() {
	tsl_dcode=6 tsl_shown="" tsl_started="" tsl_notes="" tsl_keys=" " tsl_np=0
	for tsl_p in "$@"; do
		tsl_puid "$tsl_p" 2>/dev/null || continue
		IFS= read -r tsl_lu 2>/dev/null <"$tsl_proc/$tsl_p/loginuid" || tsl_lu=4294967295
		if [ "$tsl_lu" = 4294967295 ]; then [ "$tsl_u" != 0 ] || continue
		elif [ "$tsl_lu" != "$tsl_u" ]; then continue; fi
		{ tsl_env "$tsl_p" && tsl_owned; } || continue
		tsl_key="$tsl_u:$tsl_dv"
		[ -n "$tsl_dv" ] || tsl_key="$tsl_u:$tsl_dr/$tsl_dw"
		case $tsl_keys in *" $tsl_key "*) continue ;; esac
		tsl_keys="$tsl_keys$tsl_key "
		[ $tsl_np -lt "$tsl_places" ] || break
		tsl_np=$((tsl_np + 1))
		tsl_show
		[ "$tsl_sc" = 0 ] || tsl_weigh "$tsl_sc"
	done
	for tsl_e in $tsl_notes; do
		if wait "${tsl_e%%:*}"; then tsl_shown=1; else tsl_weigh "$tsl_toolfailed"; fi
		kill "${tsl_e#*:}" 2>/dev/null
	done
	if [ -n "$tsl_started" ]; then
		sleep 1
		for tsl_p in $tsl_started; do
			if tsl_running "$tsl_p" || wait "$tsl_p"; then tsl_shown=1; else tsl_weigh "$tsl_toolfailed"; fi
		done
	fi
	[ -z "$tsl_shown" ] || tsl_dcode=0
}
