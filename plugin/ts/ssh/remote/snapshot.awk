# The snapshot of the remote script: one awk reads every /proc entry it is
# given (no process per entry) and prints the snapshot, or with mode=targets
# the processes of one session as "pid:terminal" words. Rules as the local
# provider: session = audit session id, else session-N.scope of the cgroup
# path, else 0; user = the record of logind, else the name of the login uid of
# the first process of the session. Variables: procroot, logind, self, mode,
# target. Travels inside single quotes: none in here.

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
