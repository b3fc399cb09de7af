# The snapshot of the remote script: one awk reads every /proc entry it is
# given (no process per entry) and prints the snapshot; with mode=targets the
# processes of one session as "pid:terminal" words; with mode=reset what a
# reset of that session acts on; with mode=owners "pid uid" lines, the real
# uid of each process. Rules as the local provider: the session of a
# process is its audit session id; else the logind session of its cgroup
# path /user.slice/user-UID.slice/session-NAME.scope, exactly that form and
# only while it runs as UID; else, without logind, the xrdp desktop it
# descends from (a child of an xrdp-sesman of root whose own parent is no
# such process, and all below it); else 0. Sessions without an audit id count from
# logindbase (the cN of logind) and xrdpbase (+ the pid of the first
# process of a desktop). The user of a session: the record of logind, else the account it runs
# as (the login uid of its first process, the uid of its scope, or the real
# uid of the lowest-numbered process of a desktop that root does not own, root
# when all are). With details=1 the lines of the snapshot carry the details of
# each process and session (the rules stand above details_of_sessions).
# Variables: procroot, logind, sessdir (the sessions folder
# of logind and a slash), logindbase, xrdpbase, self, mode, target, details,
# hz (clock ticks a second; found when not given), owners (a file of the
# owners that mode=owners printed) and, for tests, devroot (put before the paths
# of terminals). Travels inside single quotes: none in here.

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
# Details: what a snapshot with details=1 adds.
# A count the kernel writes, or 0 when it is none.
function count(s) { return s ~ /^[0-9]+$/ ? s + 0 : 0 }
# The real uid of process pid (from its status), "" when unreadable.
function statusuid(pid,   f, line, n, fs, u) {
	f = procroot "/" pid "/status"
	u = ""; n = 0
	while ((getline line < f) > 0) {
		if (++n == 1 || substr(line, 1, 4) != "Uid:") continue
		split(substr(line, 5), fs, " ")
		if (fs[1] ~ /^[0-9]+$/ && length(fs[1]) <= 10 && fs[1] + 0 < 4294967295) u = decimal(fs[1])
		break
	}
	close(f)
	return u
}
# The owners that a second awk (mode=owners) read beside this one, from the
# file named by owners ("-": the input): "pid uid" lines. Their status
# files cost as much as the rest of a process together, so on a server of
# more than one processor they are read at the same time as the snapshot; a
# process the other awk missed (it started later, or that awk gave up) has
# its own read here.
function read_owners(   line, n, k, fs) {
	n = 0
	while (n < 4194304 && (getline line < owners) > 0) {
		n++
		k = split(line, fs, " ")
		if (k == 2 && fs[1] ~ /^[0-9]+$/ && length(fs[1]) <= 10 && fs[2] ~ /^[0-9]+$/ && length(fs[2]) <= 10 &&
			fs[2] + 0 < 4294967295) ownerof[decimal(fs[1])] = decimal(fs[2])
	}
	close(owners)
}
# The TAB fields a process line adds: owner, processor ms, resident KiB, age ms.
function process_details(pid,   u, age) {
	if (kthread[pid]) u = "0"
	else if (pid in ownerof) u = ownerof[pid]
	else u = statusuid(pid)
	age = uptime == "" ? 0 : uptime - startof[pid] / hz
	if (age < 0) age = 0
	return "\t" (u == "" ? "" : esc(username(u))) "\t" \
		sprintf("%.0f", int(cpuof[pid] * 1000 / hz)) "\t" sprintf("%.0f", kthread[pid] ? 0 : rssof[pid] * pagekib) "\t" \
		sprintf("%.0f", int(age * 1000))
}
# The value of a number, from hexadecimal digits.
function hexval(s,   v, i) {
	v = 0
	for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", toupper(substr(s, i, 1))) - 1
	return v
}
# An address of the tables of TCP ("HEX:PORT"), without its port, an IPv4
# that IPv6 maps as the IPv4 one: so both tables compare.
function tcpaddr(s,   a) {
	a = substr(s, 1, index(s, ":") - 1)
	if (length(a) == 32 && substr(a, 1, 16) == "0000000000000000" &&
		(substr(a, 17, 8) == "FFFF0000" || substr(a, 17, 8) == "0000FFFF")) a = substr(a, 25)
	return a
}
# The 32-bit word w (8 hex digits) of a table of TCP as its 4 bytes in
# network order, each a number, into wb.
function wordbytes(w,   i) {
	for (i = 1; i <= 4; i++) wb[i] = hexval(substr(w, bigend ? 2 * i - 1 : 9 - 2 * i, 2))
}
# Address a of a table of TCP (from tcpaddr) as text: dotted IPv4, or IPv6
# in groups with the longest run of zero groups as "::".
function addrtext(a,   i, j, g, n, best, bestn, out) {
	if (length(a) == 8) { wordbytes(a); return wb[1] "." wb[2] "." wb[3] "." wb[4] }
	if (length(a) != 32) return ""
	n = 0
	for (i = 0; i < 4; i++) {
		wordbytes(substr(a, 8 * i + 1, 8))
		g[++n] = wb[1] * 256 + wb[2]; g[++n] = wb[3] * 256 + wb[4]
	}
	best = 0; bestn = 1
	for (i = 1; i <= 8; i = j + 1) {
		for (j = i; j <= 8 && g[j] == 0; j++) ;
		if (j > i && j - i > bestn) { best = i; bestn = j - i }
	}
	out = ""
	for (i = 1; i <= 8; i++) {
		if (i == best) { out = out "::"; i += bestn - 1; continue }
		out = out ((out == "" || out ~ /:$/) ? "" : ":") sprintf("%x", g[i])
	}
	return out
}
# An address a peer may name: letters, digits, ".", ":", "-", "_" and "%", not too long.
function plainaddr(s) { return s != "" && length(s) <= 255 && s !~ /[^A-Za-z0-9.:%_-]/ }
# The client of session s by SSH_CONNECTION in the environment of one of
# its processes (those of sshd aside: theirs is not that of the session), trying
# a few; "" when none can be read or none has it. An awk that ends a line
# at NUL sees less of an environment, mawk and gawk see all of it.
function environ_client(s,   n, m, i, tries, f, line, r, at, rest) {
	n = split(members[s], m, " ")
	tries = 0
	for (i = 1; i <= n && tries < 8; i++) {
		if (nameof[m[i]] == "sshd" || substr(nameof[m[i]], 1, 5) == "sshd-") continue
		tries++
		f = procroot "/" m[i] "/environ"
		while ((r = (getline line < f)) > 0) {
			at = index(line, "SSH_CONNECTION=")
			if (!at || (at > 1 && substr(line, at - 1, 1) ~ /[A-Za-z0-9_]/)) continue
			rest = substr(line, at + 15)
			at = index(rest, " ")
			rest = at ? substr(rest, 1, at - 1) : ""
			if (rest ~ /^[0-9A-Fa-f.:]+$/ && plainaddr(rest)) { close(f); return rest }
		}
		close(f)
	}
	return ""
}
# Which desktop of xrdp an xrdp process serves, and from where: xstate[s]
# is active when one holds a connection to one of the sockets of its X
# server (the member that the session manager started), by TCP, or by a
# unix socket as ss tells; disconnected when none does, known because no
# xrdp runs at all or every descriptor was read; else unknown. xclient[s]:
# the peer of the TCP connection of that xrdp that is not to the desktop.
# Descriptors of others are read where the account may (root): one ls.
function xrdp_states(   i, p, s, nx, xr, cmd, line, cur, ino, f, k, n, fs, m, mine, c, all, tables, t, need, peer) {
	nx = 0
	for (i = 1; i <= np; i++) {
		p = order[i]
		if (nameof[p] == "xrdp" && !(sidof[p] in xrdpkind)) xr[++nx] = p
	}
	for (s in xrdpkind) xstate[s] = "disconnected"
	if (nx == 0) return
	cmd = ""
	for (i = 1; i <= nx; i++) cmd = cmd " " procroot "/" xr[i] "/fd/"
	k = nx
	for (s in xrdpkind) {
		n = split(xservers[s], m, " ")
		for (i = 1; i <= n; i++) cmd = cmd " " procroot "/" m[i] "/fd/"
		k += n
	}
	# Two operands at least, so that ls names each folder before its entries.
	if (k == 1) cmd = cmd cmd
	cmd = "ls -l" cmd " 2>/dev/null"
	cur = ""
	while ((cmd | getline line) > 0) {
		if (substr(line, length(line) - 4) == "/fd/:") {
			cur = substr(line, length(procroot) + 2)
			cur = substr(cur, 1, length(cur) - 5)
			fdread[cur] = 1
		} else if (cur != "" && match(line, / -> socket:\[[0-9]+\]$/)) {
			ino = substr(line, RSTART + 12, RLENGTH - 13)
			sockof[ino] = cur
		}
	}
	close(cmd)
	# Established connections (state 01) of those sockets; loopback in a
	# table says which way round it writes the bytes of an address.
	tables[1] = procroot "/net/tcp"; tables[2] = procroot "/net/tcp6"
	for (t = 1; t <= 2; t++) {
		f = tables[t]
		while ((getline line < f) > 0) {
			k = split(line, fs, " ")
			if (k < 10) continue
			if (substr(fs[2], 1, 9) == "7F000001:") bigend = 1
			if (fs[4] != "01" || !(fs[10] in sockof)) continue
			tcpl[fs[10]] = tcpaddr(fs[2]) substr(fs[2], index(fs[2], ":"))
			tcpr[fs[10]] = tcpaddr(fs[3]) substr(fs[3], index(fs[3], ":"))
		}
		close(f)
	}
	for (ino in tcpl) if (nameof[sockof[ino]] != "xrdp") peer[tcpr[ino] " " tcpl[ino]] = sockof[ino]
	for (ino in tcpl) {
		c = sockof[ino]
		if (nameof[c] != "xrdp" || !((tcpl[ino] " " tcpr[ino]) in peer)) continue
		s = sidof[peer[tcpl[ino] " " tcpr[ino]]]
		served[s] = c
	}
	# ss only where it can tell more: a desktop not yet served whose X
	# server, and an xrdp, could be read.
	need = all = 0
	for (i = 1; i <= nx; i++) if (xr[i] in fdread) all = 1
	for (s in xrdpkind) {
		if (s in served) continue
		n = split(xservers[s], m, " ")
		for (i = 1; i <= n; i++) if (m[i] in fdread) need = all
	}
	if (need) {
		cmd = "ss -xn 2>/dev/null"
		while ((cmd | getline line) > 0) {
			k = split(line, fs, " ")
			if (k < 4 || !(fs[k - 2] in sockof) || !(fs[k] in sockof)) continue
			c = sockof[fs[k - 2]]; p = sockof[fs[k]]
			if (nameof[c] == "xrdp" && nameof[p] != "xrdp" && !(sidof[p] in served)) served[sidof[p]] = c
		}
		close(cmd)
	}
	all = 1
	for (i = 1; i <= nx; i++) if (!(xr[i] in fdread)) all = 0
	for (s in xrdpkind) {
		if (s in served) {
			xstate[s] = "active"
			c = served[s]
			for (ino in tcpl)
				if (sockof[ino] == c && !((tcpl[ino] " " tcpr[ino]) in peer))
					xclient[s] = addrtext(substr(tcpr[ino], 1, index(tcpr[ino], ":") - 1))
			continue
		}
		mine = all
		n = split(xservers[s], m, " ")
		for (i = 1; i <= n; i++) if (!(m[i] in fdread)) mine = 0
		if (!mine || n == 0) xstate[s] = ""
	}
}
# The details of every session into dkind, dstate, dclient, dlogon, dsince
# and didle. Kind: xrdp as a reset finds it (a member whose parent is the
# session manager of xrdp of root, or a desktop of its tree, or logind
# service xrdp-sesman); X2Go where x2goagent runs in it; ssh by logind
# service sshd or a member of sshd; console by a seat or terminal of
# logind, a member login or a terminal /dev/ttyN; ssh again where an
# environment holds SSH_CONNECTION; else other. State: closing as logind
# says; xrdp by its xrdp process (xrdp_states); ssh active while a member
# of sshd remains, console while logind gives it a seat or a member login
# remains, disconnected when processes remain without them; other active
# while a member has a terminal; unknown for X2Go, for the system session
# and where no process is left. Client: REMOTE_HOST of logind, else that of
# xrdp, else SSH_CONNECTION. Times in seconds since the epoch: the logon is
# the start of the earliest process; idle (terminals only, as w counts it,
# and none for a desktop, whose input reaches its X server) since the last
# input on the most recently used terminal (its access time); disconnected
# since the later of that input and the start of the newest process.
function details_of_sessions(   i, pid, s, c, t, st, cmd, line, fs, n, m, j, anyx, latest) {
	for (i = 1; i <= np; i++) {
		pid = order[i]
		s = sidof[pid]
		if (s == "0" || s == own) continue
		st = startof[pid]
		if (!(s in first) || st < first[s]) first[s] = st
		if (!(s in newest) || st > newest[s]) newest[s] = st
		members[s] = members[s] " " pid
		c = nameof[pid]
		if (c == "sshd" || substr(c, 1, 5) == "sshd-") hassshd[s] = 1
		else if (c == "login") haslogin[s] = 1
		else if (c == "x2goagent") hasx2go[s] = 1
		if (known(ppidof[pid]) && manager[ppidof[pid]]) {
			xrdpkind[s] = 1
			if (!manager[pid]) xservers[s] = xservers[s] " " pid
		}
		t = ttypath(ttyof[pid])
		if (t == "-") continue
		if (index(terms[s] " ", " " t " ") == 0) terms[s] = terms[s] " " t
		if (t ~ /^\/dev\/tty[0-9]+$/) hastty[s] = 1
		allterms[t] = 1
	}
	cmd = ""
	for (t in allterms) cmd = cmd " \"" devroot t "\""
	if (cmd != "") {
		cmd = "stat -L -c \"%X %n\"" cmd " 2>/dev/null"
		while ((cmd | getline line) > 0) {
			n = index(line, " ")
			if (n > 1 && substr(line, 1, n - 1) ~ /^[0-9]+$/) atimeof[substr(line, n + 1 + length(devroot))] = substr(line, 1, n - 1) + 0
		}
		close(cmd)
	}
	anyx = 0
	for (j = 1; j <= ns; j++) {
		s = sess[j]
		if (s == own) continue
		if ((s + 0 > xrdpbase && s + 0 < xrdpbase + 4194304) || ldservice[s] == "xrdp-sesman") xrdpkind[s] = 1
		if (s in xrdpkind) anyx = 1
	}
	if (anyx) xrdp_states()
	for (j = 1; j <= ns; j++) {
		s = sess[j]
		if (s == own) continue
		c = ""
		if (s in xrdpkind) dkind[s] = "xrdp"
		else if (s in hasx2go) dkind[s] = "x2go"
		else if (ldservice[s] == "sshd" || (s in hassshd)) dkind[s] = "ssh"
		else if (ldseat[s] != "" || ldvtnr[s] + 0 > 0 || (s in haslogin) || (s in hastty)) dkind[s] = "console"
		else if ((c = environ_client(s)) != "") dkind[s] = "ssh"
		else dkind[s] = "other"
		if (plainaddr(ldremote[s])) dclient[s] = ldremote[s]
		else if (dkind[s] == "xrdp") dclient[s] = xclient[s]
		else if (c != "") dclient[s] = c
		else if (dkind[s] == "ssh" || dkind[s] == "x2go") dclient[s] = environ_client(s)
		if (ldstate[s] == "closing") dstate[s] = "closing"
		else if (!(s in members)) dstate[s] = ""
		else if (dkind[s] == "xrdp") dstate[s] = xstate[s]
		else if (dkind[s] == "ssh") dstate[s] = (s in hassshd) ? "active" : "disconnected"
		else if (dkind[s] == "console")
			dstate[s] = (ldseat[s] != "" || ldvtnr[s] + 0 > 0 || (s in haslogin)) ? "active" : "disconnected"
		else if (dkind[s] == "other") dstate[s] = terms[s] != "" ? "active" : ""
		if (s in members) {
			if (btime != "") dlogon[s] = sprintf("%.0f", int(btime + first[s] / hz))
			latest = -1
			n = split(terms[s], m, " ")
			for (i = 1; i <= n; i++) if ((m[i] in atimeof) && atimeof[m[i]] > latest) latest = atimeof[m[i]]
			if (latest >= 0 && dkind[s] != "xrdp" && dkind[s] != "x2go")
				didle[s] = sprintf("%.0f", now > latest ? now - latest : 0)
			if (btime != "" && btime + newest[s] / hz > latest) latest = int(btime + newest[s] / hz)
			if (dstate[s] == "disconnected" && latest >= 0) dsince[s] = sprintf("%.0f", latest)
		}
	}
}
# The TAB fields a session line adds: kind, state, client, logon, disconnected since, idle.
function session_details(s) {
	return "\t" dkind[s] "\t" dstate[s] "\t" esc(dclient[s]) "\t" dlogon[s] "\t" dsince[s] "\t" didle[s]
}
# The clock: the start of the kernel (btime), its uptime and now, all in
# seconds; the ticks of a second (hz) unless given, and the KiB of a page
# (pagekib), from our own process: no getconf, whose process would cost as
# much as a third of a snapshot. hz: the ratio of our start in ticks to the
# uptime, taken as the nearer of the two rates Linux counts in, 100 on every
# architecture but alpha, whose is 1024. pagekib: our resident KiB over our
# resident pages, taken as the nearest of 4, 16 and 64.
function read_system(   line, f, fs, close_at, j, ticks, pages, kib) {
	f = procroot "/stat"
	btime = ""
	while ((getline line < f) > 0)
		if (substr(line, 1, 6) == "btime ") { split(line, fs, " "); if (fs[2] ~ /^[0-9]+$/) btime = fs[2] + 0; break }
	close(f)
	f = procroot "/uptime"
	uptime = ""
	if ((getline line < f) > 0) { split(line, fs, " "); if (fs[1] ~ /^[0-9]+(\.[0-9]+)?$/) uptime = fs[1] + 0 }
	close(f)
	srand()
	now = srand()
	ticks = pages = kib = ""
	f = procroot "/self/stat"
	if ((getline line < f) > 0) {
		close_at = 0
		while ((j = index(substr(line, close_at + 1), ")")) > 0) close_at += j
		split(substr(line, close_at + 2), fs, " ")
		ticks = fs[20]; pages = fs[22]
	}
	close(f)
	f = procroot "/self/status"
	while ((getline line < f) > 0)
		if (substr(line, 1, 6) == "VmRSS:") { split(substr(line, 7), fs, " "); kib = fs[1]; break }
	close(f)
	if (hz !~ /^[1-9][0-9]*$/) hz = (ticks ~ /^[0-9]+$/ && uptime > 0 && ticks / uptime > 562) ? 1024 : 100
	pagekib = 4
	if (pages ~ /^[1-9][0-9]*$/ && kib ~ /^[0-9]+$/) pagekib = kib / pages < 8 ? 4 : (kib / pages < 32 ? 16 : 64)
}
BEGIN {
	ns = 0; np = 0
	if (mode == "owners") {
		for (a = 1; a < ARGC; a++) {
			p = ARGV[a]
			if (sessdir != "" && substr(p, 1, length(sessdir)) == sessdir) continue
			pid = substr(p, length(procroot) + 2)
			if ((u = statusuid(pid)) != "") print pid " " u
		}
		exit
	}
	for (a = 1; a < ARGC; a++) {
		p = ARGV[a]
		if (sessdir != "" && substr(p, 1, length(sessdir)) == sessdir) {
			if (!logind || (id = logind_id(substr(p, length(sessdir) + 1))) == "") continue
			text = slurp(p)
			if (!ok) continue
			if (!(id in seen)) { seen[id] = 1; sess[++ns] = id }
			n = split(text, lines, "\n")
			for (i = 1; i <= n; i++) {
				if (substr(lines[i], 1, 5) == "USER=" && length(lines[i]) > 5 && !(id in lduser)) {
					lduser[id] = substr(lines[i], 6)
					if (!details) break
				}
				if (!details || !match(lines[i], /^[A-Z_]+=/)) continue
				key = substr(lines[i], 1, RLENGTH - 1); value = substr(lines[i], RLENGTH + 1)
				if (key == "STATE") ldstate[id] = value
				else if (key == "SERVICE") ldservice[id] = value
				else if (key == "REMOTE_HOST") ldremote[id] = value
				else if (key == "SEAT") ldseat[id] = value
				else if (key == "VTNR") ldvtnr[id] = count(value)
			}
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
		if ((kt = int(sf[7] / 2097152) % 2 == 1)) sid = "0"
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
		if (details) { cpuof[pid] = count(sf[12]) + count(sf[13]); startof[pid] = count(sf[20]); rssof[pid] = count(sf[22]); kthread[pid] = kt }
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
	if (details) {
		read_system()
		if (owners != "") read_owners()
		details_of_sessions()
	}
	print "S 0\t" (details ? "\tother\t\t\t\t\t" : "")
	for (i = 1; i <= ns; i++) {
		id = sess[i]
		if (id == own) continue
		user = ""
		if (id in lduser) user = lduser[id]
		else if (id in luid) user = username(luid[id])
		print "S " id "\t" esc(user) (details ? session_details(id) : "")
	}
	for (i = 1; i <= np; i++) {
		pid = order[i]
		if (sidof[pid] != own) print "P " pid "\t" sidof[pid] "\t" esc(nameof[pid]) (details ? process_details(pid) : "")
	}
	print "E"
}
