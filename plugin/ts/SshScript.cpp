/*
 * Builds the text of one sh script per request: a block of tsl_ assignments, the awk program as
 * one more quoted variable, then a fixed shell body that reads them all. The body prints TSL1,
 * carries out a command and prints its result as an R line, and runs awk over the process entries
 * for the S, P and E lines of the table. The same awk program, run with mode=targets, first tells
 * the shell which processes a session command acts on. Request data enters through the assignments
 * alone, so these must come before the body.
 */
#include "ts/SshScript.h"

namespace ts::ssh {

// exec: the login shell would otherwise fork once more before the script runs.
const char kRemoteCommand[] = "exec sh -s";

namespace {

const char kProcRoot[] = "/proc";
// No quote, blank or backslash is among them: a path of these characters cannot end the single
// quotes around tsl_proc, and awk -v, which expands backslash escapes, takes it unchanged.
const char kPlainPathCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-";

// The shell body compares tsl_verb with these words. A command's word changed here alone would
// match no branch, and no R line would be printed.
const char* VerbName(TVerb Verb)
{
    switch (Verb) {
    case TVerb::Snapshot:
        return "snapshot";
    // The order of the body's checks counts: an id outside 1 to 2147483647 answers R 3 first,
    // since kill takes 0 for a whole process group; then the connection's own processes answer R
    // 35, and only then comes the session test. A signal that fails answers R 1 while the process
    // still has its directory, else R 3.
    case TVerb::Kill:
        return "kill";
    // The result starts at 6, for processes without a terminal, turns 13 when a terminal cannot be
    // written and stays 0 once one write got through. tsl_seen keeps a terminal shared by several
    // processes from getting the text twice.
    case TVerb::Message:
        return "message";
    // Sends HUP to the listed processes. The script's own shell comes last, after the R line is
    // printed, because the signal may end it before it could answer.
    case TVerb::Disconnect:
        return "disconnect";
    // Tries loginctl first where logind has a record of the session. Otherwise the processes get
    // TERM, and a background child lists the session anew two seconds later and sends KILL to what
    // is left.
    case TVerb::Logoff:
        return "logoff";
    }
    // Reached only when Verb holds none of the enumerators; a snapshot signals no process and
    // writes to no terminal.
    return "snapshot";
}

// One awk reads every /proc entry it is given (no process per entry) and
// prints the snapshot, or with mode=targets the processes of one session as
// "pid:terminal" words. Rules as the local provider: session = audit session
// id, else session-N.scope of the cgroup path, else 0; user = logind's
// record, else the name of the login uid of the session's first process.
const char kAwkProgram[] = R"AWK(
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
# Signals every process of the session, this shell last; ESRCH when none took it.
tsl_signal() {
	tsl_code=3
	tsl_self=
	for tsl_e in $tsl_list; do
		tsl_p=${tsl_e%%:*}
		if [ "$tsl_p" = "$$" ]; then tsl_self=$tsl_p; continue; fi
		if kill -s "$1" "$tsl_p" 2>/dev/null; then tsl_code=0
		elif [ "$tsl_code" -ne 0 ] && [ -d "$tsl_proc/$tsl_p" ]; then tsl_code=1; fi
	done
	echo "R $tsl_code"
	if [ -n "$tsl_self" ]; then kill -s "$1" "$tsl_self" 2>/dev/null; fi
}
# A stopped terminal must not hold the answer up: the write gets three seconds.
tsl_write() {
	( printf '%b' "$tsl_text" >"$1" ) </dev/null 2>/dev/null &
	tsl_w=$!
	( sleep 3; kill -s KILL $tsl_w ) </dev/null >/dev/null 2>&1 &
	tsl_k=$!
	wait $tsl_w
	tsl_r=$?
	kill $tsl_k 2>/dev/null
	return $tsl_r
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
	elif [ -d "$tsl_proc/$tsl_id" ]; then echo "R 1"
	else echo "R 3"; fi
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
	if [ "$tsl_list" = "!own" ]; then tsl_code=35; tsl_list=
	elif [ -z "$tsl_list" ]; then tsl_code=3; fi
	for tsl_e in $tsl_list; do
		tsl_t=${tsl_e#*:}
		case $tsl_t in -) continue ;; esac
		case $tsl_seen in *" $tsl_t "*) continue ;; esac
		tsl_seen="$tsl_seen$tsl_t "
		if [ -c "$tsl_t" ] && [ ! -h "$tsl_t" ] && tsl_write "$tsl_t"; then tsl_code=0
		elif [ "$tsl_code" -ne 0 ]; then tsl_code=13; fi
	done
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

} // namespace

// Every byte is escaped, printable or not, so the result holds only backslashes and octal digits
// and cannot end the quotes around it. "A" (65) becomes \0101, and the UTF-8 bytes C3 A9 become
// \0303\0251.
std::string OctalEscape(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size() * 5);
    // Unsigned matters: as a signed char, 0xC3 would be -61, and its shift by 6 would give the
    // first digit 7 instead of 3.
    for (unsigned char c : Text) {
        out += "\\0";
        out.push_back(static_cast<char>('0' + ((c >> 6) & 7)));
        out.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
        out.push_back(static_cast<char>('0' + (c & 7)));
    }
    return out;
}

std::string BuildScript(TVerb Verb, uint32_t Id, std::optional<uint32_t> Session,
                        std::string_view Text, std::string_view ProcRoot, bool bSnapshotAfter,
                        uint32_t SelfPid)
{
    // Only a plain absolute path goes into the script.
    bool plain = !ProcRoot.empty() && ProcRoot.front() == '/' &&
                 ProcRoot.find_first_not_of(kPlainPathCharacters) == std::string_view::npos;
    // An unfit path is replaced, not reported: "/tmp/a b" holds a blank, so the script reads
    // /proc.
    if (!plain)
        ProcRoot = kProcRoot;
    std::string script;
    // Five characters per byte of Text is exact; the 64 for the assignments is only an estimate,
    // and a longer script just makes the string grow.
    script.reserve(sizeof(kAwkProgram) + sizeof(kShellBody) + 64 + Text.size() * 5);
    script += "tsl_verb=";
    script += VerbName(Verb);
    // Each piece from here on opens with the newline that ends the value before it. The id is a
    // process for kill and a session for the other commands.
    script += "\ntsl_id=";
    script += std::to_string(Id);
    script += "\ntsl_session=";
    // Left empty, the variable makes kill skip its session test.
    if (Session)
        script += std::to_string(*Session);
    script += "\ntsl_proc='";
    script += ProcRoot;
    script += "'\ntsl_me=";
    // The $$ stays unquoted so that the remote shell puts in its own process id. From it awk finds
    // the session that the connection made, and tsl_ours climbs through the sshd parents.
    script += SelfPid != 0 ? std::to_string(SelfPid) : std::string("$$");
    script += "\ntsl_after=";
    // A snapshot prints its table before the body looks at this value.
    script += bSnapshotAfter ? "1" : "0";
    script += "\ntsl_text='";
    script += OctalEscape(Text);
    script += "'\ntsl_awk='";
    // The program must hold no apostrophe, not even in a comment: it would end the quoted string,
    // and the shell would run the rest as commands. It takes a process name up to the last bracket
    // of stat, since names may hold brackets: "7 (a) b) S 1" gives "a) b". A terminal number of
    // 34819 is major 136, minor 3, thus /dev/pts/3.
    script += kAwkProgram;
    script += "'\n";
    // For a snapshot the body replaces the shell with awk through exec, so awk's exit status
    // reaches the caller, who can ask again. After a command it makes up to three tries itself and
    // prints X 5 when all fail, as repeating the script would repeat the command.
    script += kShellBody;
    return script;
}

} // namespace ts::ssh
