# The snapshot of the remote script: one awk reads every /proc entry it is
# given (no process per entry) and prints the snapshot; with mode=targets the
# processes of one session as "pid:terminal" words; with mode=reset what a
# reset of that session acts on. Rules as the local provider: the session
# of a process is its audit session id; else the logind session of its cgroup
# path /user.slice/user-UID.slice/session-NAME.scope, exactly that form and
# only while it runs as UID; else, without logind, the xrdp desktop it
# descends from (a child of an xrdp-sesman of root whose own parent is no
# such process, and all below it); else 0. Sessions without an audit id count from
# logindbase (the cN of logind) and xrdpbase (+ the pid of the first
# process of a desktop). The user of a session: the record of logind, else the account it runs
# as (the login uid of its first process, the uid of its scope, or the real
# uid of the lowest-numbered process of a desktop that root does not own, root
# when all are). Variables: procroot, logind, sessdir (the sessions folder
# of logind and a slash), logindbase, xrdpbase, self, mode, target. Travels
# inside single quotes: none in here.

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
# The id of logind session name s ("N" or "cN", no leading zero), or "".
function logind_id(s) {
	if (s ~ /^[1-9][0-9]*$/ && length(s) <= 10 && s + 0 < logindbase) return s
	if (s ~ /^c[1-9][0-9]*$/ && length(s) <= 10 && substr(s, 2) + 0 < 268435456)
		return sprintf("%.0f", logindbase + substr(s, 2))
	return ""
}
# The logind scope that cgroup text cg names: into scopeuid and scopesid.
function cgroup_scope(cg,   n, lines, i, path, rest, uid, name) {
	n = split(cg, lines, "\n")
	for (i = 1; i <= n; i++) {
		if (substr(lines[i], 1, 3) == "0::") path = substr(lines[i], 4)
		else if (match(lines[i], /^[0-9]+:name=systemd:/)) path = substr(lines[i], RLENGTH + 1)
		else continue
		if (path !~ /^\/user\.slice\/user-[0-9]+\.slice\/session-[^\/]+\.scope$/) continue
		rest = substr(path, 18)
		uid = substr(rest, 1, index(rest, ".slice/session-") - 1)
		name = substr(rest, length(uid) + 16)
		name = substr(name, 1, length(name) - 6)
		if ((uid ~ /^0./) || length(uid) > 10 || uid + 0 >= 4294967295) continue
		if ((scopesid = logind_id(name)) == "") continue
		scopeuid = uid
		return 1
	}
	return 0
}
# The real uid of process pid (the first Uid: value of its status), or "".
function realuid(pid,   text, n, lines, i, f) {
	text = slurp(procroot "/" pid "/status")
	if (!ok) return ""
	n = split(text, lines, "\n")
	for (i = 2; i <= n; i++) {
		if (substr(lines[i], 1, 4) != "Uid:") continue
		split(substr(lines[i], 5), f, " ")
		if (f[1] !~ /^[0-9]+$/ || length(f[1]) > 10 || f[1] + 0 >= 4294967295) return ""
		return decimal(f[1])
	}
	return ""
}
# Name and parent of process pid into nameof and ppidof, read now where the
# table lacks it; manager[pid] for the processes of the session manager
# of xrdp that run as root. False when it cannot be read.
function known(pid,   st, open, close_at, j, f) {
	if (pid in nameof) return 1
	st = slurp(procroot "/" pid "/stat")
	if (!ok) return 0
	open = index(st, "(")
	close_at = 0
	while ((j = index(substr(st, close_at + 1), ")")) > 0) close_at += j
	if (open == 0 || close_at <= open) return 0
	split(substr(st, close_at + 2), f, " ")
	note(pid, substr(st, open + 1, close_at - open - 1), f[2])
	return 1
}
function note(pid, comm, ppid) {
	nameof[pid] = comm; ppidof[pid] = ppid
	manager[pid] = (comm == "xrdp-sesman" || comm == "xrdp-sesexec") && realuid(pid) == "0"
}
function rootsesman(pid) { return known(pid) && manager[pid] && nameof[pid] == "xrdp-sesman" }
# The xrdp desktop that process pid descends from, or "0".
function xrdp_tree(pid,   child, parent, d) {
	child = pid
	parent = ppidof[pid]
	for (d = 0; d < 128 && parent != "" && parent != "0"; d++) {
		if (!known(parent)) return "0"
		if (rootsesman(parent) && !rootsesman(ppidof[parent])) return sprintf("%.0f", xrdpbase + child)
		child = parent
		parent = ppidof[parent]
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
		if (sessdir != "" && substr(p, 1, length(sessdir)) == sessdir) {
			if (!logind || (id = logind_id(substr(p, length(sessdir) + 1))) == "") continue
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
		pid = substr(p, length(procroot) + 2)
		uid = ""
		# A kernel thread (PF_KTHREAD) has no audit session and sits in the
		# root cgroup: session 0 without reading either.
		if (int(sf[7] / 2097152) % 2 == 1) sid = "0"
		else if ((sid = slurp(p "/sessionid")) !~ /^[0-9]+$/ || !ok || sid + 0 >= 4294967295) {
			cg = slurp(p "/cgroup")
			if (!ok) continue
			sid = ""
			if (cgroup_scope(cg)) {
				# Anybody may make such cgroups below their own service manager.
				if ((uid = realuid(pid)) == "") continue
				if (uid == scopeuid) sid = scopesid
			}
		}
		if (sid != "") sid = decimal(sid)
		note(pid, comm, sf[2])
		sidof[pid] = sid; ttyof[pid] = sf[5]
		order[++np] = pid
		if (sid != "" && sid != "0" && !(sid in seen)) {
			seen[sid] = 1; sess[++ns] = sid
			lu = slurp(p "/loginuid")
			if (ok && lu ~ /^[0-9]+$/ && lu + 0 < 4294967295) luid[sid] = decimal(lu)
			if (uid != "") luid[sid] = uid
		}
	}
	# The rest belong to the xrdp desktop they descend from, where logind
	# does not run; the user of a desktop, the account its processes run as.
	for (i = 1; i <= np; i++) {
		pid = order[i]
		if (sidof[pid] != "") continue
		sidof[pid] = logind ? "0" : xrdp_tree(pid)
		sid = sidof[pid]
		if (sid == "0" || mode != "") continue
		if (!(sid in seen)) { seen[sid] = 1; sess[++ns] = sid; luid[sid] = "0"; lowest[sid] = "" }
		if (lowest[sid] != "" && lowest[sid] + 0 < pid + 0) continue
		if ((uid = realuid(pid)) != "" && uid != "0") { luid[sid] = uid; lowest[sid] = pid }
	}
	own = own_session()
	if (mode == "targets") {
		if (own != "" && target "" == own) { print "!own"; exit }
		for (i = 1; i <= np; i++)
			if (sidof[order[i]] == target "") printf "%s:%s\n", order[i], ttypath(ttyof[order[i]])
		exit
	}
	if (mode == "reset") {
		if (own != "" && target "" == own) { print "!own"; exit }
		kind = (target + 0 > xrdpbase && target + 0 < xrdpbase + 4194304) ? "xrdp" : "terminal"
		for (i = 1; i <= np; i++) {
			pid = order[i]
			if (sidof[pid] != target "") continue
			if (known(ppidof[pid]) && manager[ppidof[pid]]) kind = "xrdp"
			else if (kind == "terminal" && nameof[pid] == "x2goagent") { kind = "x2go"; agent = pid }
		}
		print "K " kind
		for (i = 1; i <= np && kind != "terminal"; i++) {
			pid = order[i]
			if (kind == "x2go" && pid == agent) print "A " pid
			else if (kind != "xrdp") continue
			else if (sidof[pid] == target "" && !manager[pid]) print "M " pid
			else if (sidof[pid] != target "" && nameof[pid] == "xrdp") print "C " pid
		}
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
	for (i = 1; i <= np; i++) {
		pid = order[i]
		if (sidof[pid] != own) print "P " pid "\t" sidof[pid] "\t" esc(nameof[pid])
	}
	print "E"
}
