#!/usr/bin/env python3
"""Channel benchmark of server and client: how close the client comes to the
protocol's floor of one pause a signal (the character and the pause of the
build's channel.h), whether every character arrives, how far the server
falls behind, how much memory it takes, what processor time it takes
idle and while it receives, spinning (its default) or asleep between
characters (--wait), and how soon the turn passes to clients that arrive
behind a holder, and in what order.

Run through bench/run.sh, which builds the programs first. Prints a table and
writes it as CSV; with --plot, draws it too (plot.py). Every process it
starts, it stops, also when it fails.
"""

import argparse
import csv
import glob
import itertools
import os
import platform
import random
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from functools import partial

import plot
from facts import DEFAULT_BUILD, Facts

LINE_TIMEOUT_S = 10.0  # for the server's first line
QUIET_S = 5.0  # no output for this long after the clients ended: give up
IDLE_S = 0.5  # the server's idle share is measured over this, before the clients
# How each server measured waits for its signals, by its command line.
SERVER_MODES = {"spin": [], "wait": ["--wait"]}
# The burst scenario: BURST_AFTER_S into the client's run, its processor is
# taken by BURSTS bursts of real-time work of BURST_US each, BURST_GAP_US
# apart: about two pauses, so that one wake of the client in three comes a
# millisecond late, as on a crowded host.
BURST_AFTER_S = 0.5
BURSTS = 10
BURST_US = 1000
BURST_GAP_US = 700
# The arrival scenario: a holder with HOLDER_CHARS characters, then clients
# of ARRIVING_CHARS each, started ARRIVAL_S apart once the holder's first
# character is in: they all arrive while it holds the turn.
HOLDER_CHARS = 200
ARRIVING_CHARS = 20
ARRIVAL_S = 0.02

started = []  # every process this run started, so that it can stop them all


class Progress:
	"""Says on standard error which scenario starts, so that a slow one can
	be told from a hung one: "[15/26] server stopped 20 ms in 100, 1,000
	characters (server spin)…"."""

	def __init__(self):
		self.total = self.started = 0
		self.measured = None  # what is measured: the server, and the client of another build

	def start(self, scenario, chars):
		self.started += 1
		print(f"[{self.started}/{self.total}] {scenario}, {chars:,} characters ({self.measured})…",
			file=sys.stderr, flush=True)


progress = Progress()


def spawn(argv, cpus=None, **kwargs):
	"""Starts a process, held to `cpus` when they are given."""
	proc = subprocess.Popen(argv, **kwargs)
	started.append(proc)
	if cpus:
		os.sched_setaffinity(proc.pid, cpus)
	return proc


def stop(proc):
	"""Ends a process this run started and reaps it."""
	if proc.poll() is None:
		proc.send_signal(signal.SIGTERM)
		try:
			proc.wait(timeout=5)
		except subprocess.TimeoutExpired:
			proc.kill()
			proc.wait()


def stop_all():
	for proc in started:
		stop(proc)
	started.clear()


def make_text(length, seed):
	"""Printable characters, so that the server's lines can be split again."""
	rng = random.Random(seed)
	return bytes(rng.randrange(32, 127) for _ in range(length))


def expected_lines(server_lines, texts):
	"""The server's lines, after its first, for these texts in this order:
	those that `server_lines` prints for them end to end, as the server
	keeps one text that grows."""
	return subprocess.run([server_lines], input=b"".join(texts), capture_output=True, check=True).stdout


class Server:
	"""A server with its output on a pipe, read as fast as it comes."""

	def __init__(self, argv, cpus=None):
		self.proc = spawn(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, cpus=cpus)
		self.chunks = []
		self.newlines = 0
		self.stamps = []  # (lines so far, when), a chunk read
		self.last_data = time.perf_counter()
		self.target = None
		self.reached_at = None
		self.changed = threading.Condition()
		self.reader = threading.Thread(target=self._read, daemon=True)
		self.reader.start()

	def _read(self):
		fd = self.proc.stdout.fileno()
		while True:
			chunk = os.read(fd, 1 << 20)
			now = time.perf_counter()
			with self.changed:
				if not chunk:
					self.changed.notify_all()
					return
				self.chunks.append(chunk)
				self.newlines += chunk.count(b"\n")
				self.stamps.append((self.newlines, now))
				self.last_data = now
				if self.target is not None and self.reached_at is None and self.newlines >= self.target:
					self.reached_at = now
				self.changed.notify_all()

	def line_times(self):
		"""When each line was read, the process id line's first."""
		with self.changed:
			stamps = list(self.stamps)
		times, line = [], 0
		for lines, when in stamps:
			times += [when] * (lines - line)
			line = lines
		return times

	def wait_lines(self, count):
		"""Waits until the output holds `count` lines."""
		deadline = time.perf_counter() + LINE_TIMEOUT_S
		with self.changed:
			while self.newlines < count:
				left = deadline - time.perf_counter()
				if left <= 0 or self.proc.poll() is not None:
					raise RuntimeError(f"the server printed fewer than {count} lines")
				self.changed.wait(left)

	def expect_lines(self, count):
		"""Stamps the moment the output reaches `count` lines from now on."""
		with self.changed:
			self.target = count
			self.reached_at = None
			if self.newlines >= count:
				self.reached_at = time.perf_counter()

	def wait_pid(self):
		deadline = time.perf_counter() + LINE_TIMEOUT_S
		with self.changed:
			while self.newlines < 1:
				left = deadline - time.perf_counter()
				if left <= 0 or self.proc.poll() is not None:
					raise RuntimeError("the server printed no process id")
				self.changed.wait(left)
			first = b"".join(self.chunks).split(b"\n", 1)[0]
		if int(first) != self.proc.pid:
			raise RuntimeError(f"the server printed {first!r}, its pid is {self.proc.pid}")
		return self.proc.pid

	def wait_target(self, clients_end, limit_s):
		"""Waits for the expected lines; gives up once the output stays quiet.
		Returns the lag from `clients_end` to the last expected line, or None."""
		deadline = time.perf_counter() + limit_s
		with self.changed:
			while self.reached_at is None:
				now = time.perf_counter()
				if now > deadline or now - max(self.last_data, clients_end) > QUIET_S:
					return None
				self.changed.wait(0.05)
			return self.reached_at - clients_end

	def cpu_share(self, since):
		"""Its CPU time since `since`, a (time, CPU time) pair that this gave
		before, as a share of the time since; and that pair for now."""
		now = (time.perf_counter(), cpu_time_s(self.proc.pid))
		return (now[1] - since[1]) / (now[0] - since[0]), now

	def idle_share(self):
		"""Its CPU share over IDLE_S with no client."""
		_, start = self.cpu_share((time.perf_counter(), 0.0))
		time.sleep(IDLE_S)
		return self.cpu_share(start)[0]

	def peak_memory_kib(self):
		with open(f"/proc/{self.proc.pid}/status") as status:
			for line in status:
				if line.startswith("VmHWM:"):
					return int(line.split()[1])
		return None

	def output(self):
		"""Everything after the process id line."""
		with self.changed:
			data = b"".join(self.chunks)
		return data.split(b"\n", 1)[1] if b"\n" in data else b""

	def close(self):
		stop(self.proc)
		self.reader.join(timeout=5)


def common_prefix(a, b):
	"""The length of the longest common prefix, found a block at a time."""
	n, block = 0, 1 << 16
	limit = min(len(a), len(b))
	while n < limit and a[n : n + block] == b[n : n + block]:
		n += block
	while n < limit and a[n] == b[n]:
		n += 1
	return min(n, limit)


def arrival_order(lines, texts):
	"""The texts in the order that the whole text of the server's last line
	holds them ("BITS C TEXT"), or None where it holds no such order."""
	last = lines.rstrip(b"\n").rsplit(b"\n", 1)[-1]
	received, order, left = last[last.find(b" ") + 3 :], [], list(texts)
	while received:
		text = next((t for t in left if received.startswith(t)), None)
		if text is None:
			return None
		order.append(text)
		left.remove(text)
		received = received[len(text) :]
	return order if not left else None


def judge(lines, texts, server_lines):
	"""(characters intact, output exact, the texts in the order they came)
	for texts sent by separate clients, which may arrive in any order but
	each whole. The characters intact are those whose lines came out as
	expected, up to the first wrong byte; without an order, as sent."""
	order = arrival_order(lines, texts) or texts
	expected = expected_lines(server_lines, order)
	if lines == expected:
		return sum(map(len, texts)), True, order
	return expected[: common_prefix(lines, expected)].count(b"\n"), False, None


def handovers_s(times, order):
	"""From the line of each text's last character to that of the next
	one's first, less the median time between two lines of one text: what
	passing the turn adds to the channel's own pace."""
	ends = list(itertools.accumulate(map(len, order)))[:-1]
	gaps = [times[k + 1] - times[k] for k in range(1, len(times) - 1)]
	within = [gap for k, gap in enumerate(gaps, 1) if k not in ends]
	pace = statistics.median(within)
	return [gaps[end - 1] - pace for end in ends]


def client_limit_s(binaries, chars):
	return max(60.0, 20 * chars * binaries["facts"].floor_ms / 1000)


def wait_client(proc):
	"""Reaps a client; returns its CPU time, user and system."""
	_, status, usage = os.wait4(proc.pid, 0)
	proc.returncode = os.waitstatus_to_exitcode(status)
	return usage.ru_utime + usage.ru_stime


def cpu_time_s(pid):
	"""The CPU time a process has had so far, to the nanosecond."""
	with open(f"/proc/{pid}/schedstat") as f:
		return int(f.read().split()[0]) / 1e9


class Bursts:
	"""Holds a client to one processor and, BURST_AFTER_S into its run, has
	the pulse program take that processor in bursts of real-time work;
	notes the client's CPU time just before the bursts and just after."""

	def __init__(self, pulse, client, begin):
		self.pid, self.begin = client.pid, begin
		cpu = max(os.sched_getaffinity(0))
		os.sched_setaffinity(self.pid, {cpu})
		self.argv = [pulse, str(BURST_US), str(BURST_GAP_US), str(BURSTS), str(cpu)]
		self.marks = []
		self.thread = threading.Thread(target=self._run, daemon=True)
		self.thread.start()

	def _run(self):
		time.sleep(max(0.0, self.begin + BURST_AFTER_S - time.perf_counter()))
		self.marks.append((time.perf_counter(), cpu_time_s(self.pid)))
		self.status = spawn(self.argv).wait()
		self.marks.append((time.perf_counter(), cpu_time_s(self.pid)))

	def shares(self, end, cpu):
		"""The client's CPU share before the bursts and after them, given its
		end and its whole CPU time."""
		self.thread.join()
		if len(self.marks) != 2 or self.status != 0:
			raise RuntimeError("the bursts did not run while the client sent")
		(before, before_cpu), (after, after_cpu) = self.marks
		return {"before": before_cpu / (before - self.begin), "after": (cpu - after_cpu) / (end - after)}


def run_clients(binaries, pid, texts, env=None, cpus=None, bursts=False, before_next=None):
	"""Starts one client a text, all at once or, with `before_next`, after
	each call of it but the first, echo to /dev/null; what they write on
	standard error (a client that waits for its turn says so) is shown only
	when one fails. Returns the wall time from the first start to the last
	end, that end, the clients' CPU time as a share of their own wall times
	and, with `bursts`, the shares of the one client before and after the
	bursts."""
	errors = [tempfile.TemporaryFile() for _ in texts]
	begin = time.perf_counter()
	procs = []
	for i, (text, error) in enumerate(zip(texts, errors)):
		if i and before_next:
			before_next(i)
		procs.append(spawn([binaries["client"], str(pid), text], stdout=subprocess.DEVNULL, stderr=error,
			env=env, cpus=cpus))
	burst = Bursts(binaries["pulse"], procs[0], begin) if bursts else None
	# A blocking wait sees the end at once (a wait with a timeout polls);
	# the watchdog bounds it instead.
	watchdog = threading.Timer(client_limit_s(binaries, sum(map(len, texts))), lambda: [p.kill() for p in procs])
	watchdog.start()
	cpu = walls = 0.0
	try:
		for proc in procs:
			cpu += wait_client(proc)
			walls += time.perf_counter() - begin
	finally:
		watchdog.cancel()
	end = time.perf_counter()
	for proc, error in zip(procs, errors):
		with error:
			if proc.returncode != 0:
				error.seek(0)
				said = error.read().decode(errors="replace").strip()
				raise RuntimeError(f"a client ended with status {proc.returncode}: {said}")
	return end - begin, end, cpu / walls, burst.shares(end, cpu) if burst else {}


class StopAndGo:
	"""Stops a process for `stopped_s` in every `period_s` until stopped,
	as Ctrl-Z and fg would; it is left running."""

	def __init__(self, pid, stopped_s, period_s):
		self.pid, self.stopped_s, self.period_s = pid, stopped_s, period_s
		self.done = threading.Event()
		self.thread = threading.Thread(target=self._run, daemon=True)
		self.thread.start()

	def _run(self):
		while not self.done.is_set():
			os.kill(self.pid, signal.SIGSTOP)
			self.done.wait(self.stopped_s)
			os.kill(self.pid, signal.SIGCONT)
			self.done.wait(self.period_s - self.stopped_s)

	def stop(self):
		self.done.set()
		self.thread.join()


def channel_run(binaries, texts, env=None, cpus=None, stops=None, bursts=False, server_cpus=None,
		arriving=False):
	"""One server, `texts` sent by one client each at the same time, held
	to `cpus` if given (the server alone to `server_cpus` if given), the
	server stopped now and then if `stops` gives (stopped, period) in
	seconds, the client's processor taken by bursts if `bursts`; with
	`arriving`, the first client holds the turn and the others start behind
	it ARRIVAL_S apart, and the run gives the hand-overs and whether they
	kept that order. The server's CPU share is measured idle first, then
	from the clients' start to its last line."""
	server = Server(binaries["server"], server_cpus or cpus)
	try:
		pid = server.wait_pid()
		idle = server.idle_share()
		chars = sum(map(len, texts))
		server.expect_lines(1 + chars)
		stopper = StopAndGo(pid, *stops) if stops else None
		_, receiving = server.cpu_share((time.perf_counter(), 0.0))

		def behind_holder(i):
			if i == 1:
				server.wait_lines(2)
			time.sleep(ARRIVAL_S)

		try:
			wall, end, cpu, shares = run_clients(binaries, pid, texts, env, cpus, bursts,
				behind_holder if arriving else None)
		finally:
			if stopper:
				stopper.stop()
		lag = server.wait_target(end, client_limit_s(binaries, chars))
		server_cpu, _ = server.cpu_share(receiving)
		memory = server.peak_memory_kib()
		intact, exact, order = judge(server.output(), texts, binaries["facts"].server_lines)
		if not exact:
			lag = None  # stray newlines may have made up the count of lines
		if arriving and exact:
			shares.update(handovers=handovers_s(server.line_times(), order), in_order=order == texts)
	finally:
		server.close()
	if not exact:
		print(f"  {chars} characters from {len(texts)} client(s): the first {intact} intact"
			f"{' (kill clock preloaded)' if env else ''}", file=sys.stderr)
	return {"wall": wall, "cpu": cpu, "lag": lag, "memory": memory, "intact": intact, "exact": exact,
		"client": binaries["label"], "server": binaries["server_mode"], "server_idle": idle,
		"server_cpu": server_cpu, **shares}


def bare_loop_share(binaries, sleeps):
	"""The CPU share of a loop that only sleeps the client's pause, `sleeps`
	times."""
	begin = time.perf_counter()
	loop = spawn([binaries["pulse"], "0", str(round(binaries["facts"].pause_us)), str(sleeps)])
	cpu = wait_client(loop)
	if loop.returncode != 0:
		raise RuntimeError(f"the bare loop ended with status {loop.returncode}")
	return cpu / (time.perf_counter() - begin)


def idle_run(binaries, text):
	"""One run of the client, then the bare loop of as many sleeps as the
	client has pauses: what waking alone costs, beside what the client does."""
	result = channel_run(binaries, [text])
	result["bare"] = bare_loop_share(binaries, binaries["facts"].bits * len(text))
	return result


def kill_clock_us(events_path):
	"""The times from each kill's return to the next kill's entry, and from
	the last one's return to the exit, and how long each kill took, in
	microseconds."""
	events = []
	with open(events_path) as f:
		for line in f:
			kind, entry, ret = line.split()
			events.append((kind, int(entry), int(ret)))
	kills = [(ret - entry) / 1000 for kind, entry, ret in events if kind == "k"]
	return [(after[1] - kill[2]) / 1000 for kill, after in zip(events, events[1:])], kills


def timed_pause_run(binaries, text, shim):
	"""One more run of the client with the kill clock preloaded."""
	with tempfile.TemporaryDirectory() as tmp:
		path = os.path.join(tmp, "events")
		env = dict(os.environ, LD_PRELOAD=shim, KILL_CLOCK_OUT=path)
		result = channel_run(binaries, [text], env)
		if not os.path.exists(path):
			return None, result
		pauses, kills = kill_clock_us(path)
	if len(kills) != binaries["facts"].bits * len(text):
		print(f"kill clock: saw {len(kills)} kills for {len(text)} characters", file=sys.stderr)
		return None, result
	return (pauses, kills), result


def median_pct(results, key):
	"""The median share under `key` over the results that have one, in %."""
	shares = [r[key] for r in results if key in r]
	return round(100 * statistics.median(shares), 1) if shares else None


def row(binaries, scenario, chars, results, clock=None):
	facts = binaries["facts"]
	walls = [r["wall"] for r in results]
	lags = [r["lag"] for r in results if r["lag"] is not None]
	ms_per_char = statistics.median(walls) / chars * 1000
	# The floor with each kill counted: the pause runs from a kill's return.
	kill_floor_ms = facts.bits * (facts.pause_us + statistics.mean(clock[1])) / 1000 if clock else None
	return {
		"scenario": scenario,
		"client": results[0]["client"],
		"server": results[0]["server"],
		"chars": chars,
		"runs": len(results),
		"ms_per_char": round(ms_per_char, 4),
		"ratio": round(ms_per_char / facts.floor_ms, 4),
		"ratio_max": round(max(walls) / chars * 1000 / facts.floor_ms, 4),
		"kill_ratio": round(ms_per_char / kill_floor_ms, 4) if clock else None,
		"cpu_pct": round(100 * statistics.median(r["cpu"] for r in results), 1),
		"bare_cpu_pct": median_pct(results, "bare"),
		"cpu_before_pct": median_pct(results, "before"),
		"cpu_after_pct": median_pct(results, "after"),
		"server_idle_pct": median_pct(results, "server_idle"),
		"server_cpu_pct": median_pct(results, "server_cpu"),
		"intact": min(r["intact"] for r in results),
		"exact": all(r["exact"] for r in results),
		"lag_ms": round(statistics.median(lags) * 1000, 1) if lags else None,
		"vmhwm_kib": max(r["memory"] or 0 for r in results),
		"min_pause_us": round(min(clock[0]), 1) if clock else None,
		"mean_pause_us": round(statistics.mean(clock[0]), 1) if clock else None,
		"mean_kill_us": round(statistics.mean(clock[1]), 1) if clock else None,
		**arrival_figures(results),
	}


def arrival_figures(results):
	"""The hand-overs' median over every run and whether every run kept
	the order of arrival; nothing for runs that measured neither."""
	if not any("in_order" in r for r in results):
		return {}
	handovers = [h for r in results for h in r.get("handovers", ())]
	return {"handover_ms": round(statistics.median(handovers) * 1000, 3) if handovers else None,
		"handover_max_ms": round(max(handovers) * 1000, 3) if handovers else None,
		"in_order": all(r.get("in_order", False) for r in results)}


def one_client_row(binaries, scenario, chars, repeat, shim):
	"""`repeat` runs of one client on the idle machine, each beside the bare
	loop, and one more with the kill clock preloaded if `shim` is given."""
	text = make_text(chars, chars)
	results = [idle_run(binaries, text) for _ in range(repeat)]
	clock, checked = timed_pause_run(binaries, text, shim) if shim else (None, None)
	r = row(binaries, scenario, chars, results, clock)
	if checked is not None:
		# The preloaded run counts for the checks, not for the time.
		r["intact"] = min(r["intact"], checked["intact"])
		r["exact"] = r["exact"] and checked["exact"]
	if clock:
		r["pauses"] = clock[0]
	return r


def clients_at_once_row(binaries, scenario, chars, count):
	"""`count` clients started at once, with `chars` between them."""
	texts = [make_text(chars // count, 1000 * count + i) for i in range(count)]
	return row(binaries, scenario, chars, [channel_run(binaries, texts)])


def busy_processes(count, cpus=None):
	"""Processes that keep a processor busy each, until stopped."""
	return [spawn([sys.executable, "-c", "while True: pass"], cpus=cpus) for _ in range(count)]


def loaded_row(binaries, scenario, chars, loaders=0, cpus=None, stops=None, beside_server=False):
	"""One client beside `loaders` busy processes, all held to `cpus` if
	given, or with `beside_server` the busy processes and the server alone
	held to one CPU; the server stopped now and then if `stops` is given."""
	server_cpus = one_cpu() if beside_server else None
	load = busy_processes(loaders, server_cpus or cpus)
	try:
		text = make_text(chars, 7 * chars)
		return row(binaries, scenario, chars,
			[channel_run(binaries, [text], cpus=cpus, stops=stops, server_cpus=server_cpus)])
	finally:
		for proc in load:
			stop(proc)


def arriving_row(binaries, scenario, chars, count, repeat):
	"""`repeat` runs of a holder and `count` clients arriving behind it."""
	texts = [make_text(HOLDER_CHARS, 13)] + [make_text(ARRIVING_CHARS, 13 + i) for i in range(1, count + 1)]
	return row(binaries, scenario, chars, [channel_run(binaries, texts, arriving=True) for _ in range(repeat)])


def two_cpus():
	return set(sorted(os.sched_getaffinity(0))[:2])


def one_cpu():
	return {max(os.sched_getaffinity(0))}


def burst_row(binaries, scenario, chars, repeat):
	"""One client whose processor is taken by bursts of real-time work."""
	text = make_text(chars, 11 * chars)
	results = [channel_run(binaries, [text], bursts=True) for _ in range(repeat)]
	return row(binaries, scenario, chars, results)


COLUMNS = [
	("scenario", "scenario", 36),
	("client", "client", 18),
	("chars", "chars", 6),
	("runs", "runs", 4),
	("ms_per_char", "ms/char", 8),
	("ratio", "/{floor_ms:g}ms", 7),  # the floor filled in by print_header
	("ratio_max", "max", 7),
	("vs_spin", "/spin", 6),
	("kill_ratio", "/kill floor", 11),
	("cpu_pct", "cpu %", 5),
	("bare_cpu_pct", "bare loop %", 11),
	("cpu_before_pct", "before %", 8),
	("cpu_after_pct", "after %", 7),
	("server", "server", 6),
	("server_idle_pct", "server idle %", 13),
	("server_cpu_pct", "server cpu %", 12),
	("intact", "intact", 6),
	("exact", "exact", 5),
	("lag_ms", "lag ms", 8),
	("handover_ms", "hand-over ms", 12),
	("handover_max_ms", "max", 7),
	("in_order", "in order", 8),
	("vmhwm_kib", "VmHWM KiB", 9),
	("min_pause_us", "min pause us", 12),
	("mean_pause_us", "mean pause us", 13),
	("mean_kill_us", "mean kill us", 12),
]


def beside_spin(rows, r):
	"""A row's time a character as a share of that of the row before it of
	the same scenario and client beside the spinning server; None for the
	spinning server's own rows."""
	for before in reversed(rows):
		if r["server"] != "spin" and before["server"] == "spin" and all(
			before[key] == r[key] for key in ("scenario", "chars", "client")):
			return round(r["ms_per_char"] / before["ms_per_char"], 3)
	return None


def cell(value):
	if value is None:
		return "-"
	if isinstance(value, bool):
		return "yes" if value else "NO"
	return str(value)


def print_line(texts):
	"""One text a column: the scenario to the left, the numbers to the right."""
	print("  ".join(f"{text:<{w}}" if key == "scenario" else f"{text:>{w}}"
		for (key, _, w), text in zip(COLUMNS, texts)), flush=True)


def print_header(facts):
	print_line(title.format(floor_ms=facts.floor_ms) for _, title, _ in COLUMNS)


def print_row(r):
	print_line(cell(r.get(key)) for key, _, _ in COLUMNS)


def git_commit(directory):
	"""The commit checked out, with "-dirty" when tracked files differ from it."""
	def git(*args):
		return subprocess.run(["git", "-C", directory, *args], capture_output=True,
			text=True, check=True).stdout.strip()
	try:
		commit = git("rev-parse", "--short=12", "HEAD")
		# The pictures of earlier runs are not what is measured.
		changed = git("status", "--porcelain", "--untracked-files=no", "--", ":/", ":(top,exclude)*.svg")
		return commit + ("-dirty" if changed else "")
	except (OSError, subprocess.CalledProcessError):
		return "unknown"


def source_commit(build):
	"""The commit of the sources that a build was made from."""
	with open(os.path.join(build, "CMakeCache.txt")) as f:
		for line in f:
			if line.startswith("CMAKE_HOME_DIRECTORY:"):
				return git_commit(line.split("=", 1)[1].strip())
	return "unknown"


def compiler(build):
	"""The C++ compiler that CMake found for the build measured, e.g. "GNU 12.2.0"."""
	found = {}
	for path in glob.glob(os.path.join(build, "CMakeFiles", "*", "CMakeCXXCompiler.cmake")):
		with open(path) as f:
			for line in f:
				m = re.match(r'set\(CMAKE_CXX_COMPILER_(ID|VERSION) "(.*)"\)', line)
				if m:
					found[m.group(1)] = m.group(2)
	return " ".join(found[k] for k in ("ID", "VERSION") if k in found) or "unknown"


def cpu_model():
	try:
		with open("/proc/cpuinfo") as f:
			for line in f:
				if line.startswith("model name"):
					return line.split(":", 1)[1].strip()
	except OSError:
		pass
	return platform.processor() or platform.machine()


def machine(build):
	"""What the numbers were measured with, the same in every row of the CSV:
	the commit, the compiler, the CPU model, the CPUs the run may use and
	all the machine has."""
	return {
		"commit": git_commit(os.path.dirname(os.path.abspath(__file__))),
		"compiler": compiler(build),
		"cpu_model": cpu_model(),
		"cpus": len(os.sched_getaffinity(0)),
		"machine_cpus": os.cpu_count(),
	}


def write_csv(path, rows, metadata):
	"""The table, `exact` and `in_order` as the table writes them, and
	beside it the pauses the kill clock timed, one a line."""
	with open(path, "w", newline="") as f:
		out = csv.DictWriter(f, fieldnames=[key for key, _, _ in COLUMNS] + list(metadata), extrasaction="ignore")
		out.writeheader()
		out.writerows(dict(r, **metadata, exact=cell(r["exact"]),
			in_order=cell(r["in_order"]) if "in_order" in r else None) for r in rows)
	with open(plot.pauses_path(path), "w", newline="") as f:
		out = csv.writer(f)
		out.writerow(["client", "server", "scenario", "chars", "pause_us"])
		out.writerows((r["client"], r["server"], r["scenario"], r["chars"], round(pause, 2))
			for r in rows for pause in r.get("pauses", ()))


def parse_args():
	here = os.path.dirname(os.path.abspath(__file__))
	p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
	p.add_argument("--build", default=DEFAULT_BUILD, help="directory holding server and client")
	p.add_argument("--csv", default=os.path.join(here, "results.csv"), help="where to write the table")
	p.add_argument("--repeat", type=int, default=3, help="timed runs of each single-client text (median shown)")
	p.add_argument("--sizes", default="100,400,1000,5000", help="single-client text lengths")
	p.add_argument("--concurrent-chars", type=int, default=500, help="length of each concurrent client's text")
	p.add_argument("--loaded-chars", type=int, default=1000, help="length of the text sent under load")
	p.add_argument("--long-chars", type=int, default=10000, help="length of the long text sent once (0: none)")
	p.add_argument("--burst-chars", type=int, default=2000, help="length of the text sent through the bursts (0: none)")
	p.add_argument("--arriving", type=int, default=8, help="clients arriving behind a holder (0: none)")
	p.add_argument("--against", metavar="BUILD", help="also measure the client of this build, scenario by scenario")
	p.add_argument("--shim", help="kill clock library to preload for the pause column (built by run.sh)")
	p.add_argument("--cpus", help="run everything on these CPUs only, e.g. 0,1 to mimic a 2-core machine")
	p.add_argument("--plot", metavar="SVG", help="draw the run into this SVG (needs matplotlib: see plot.py)")
	p.add_argument("--beside", metavar="CSV", help="with --plot, another build's CSV to draw beside this run")
	args = p.parse_args()
	if args.beside and not args.plot:
		p.error("--beside draws only with --plot")
	return args


def measured(args):
	"""The programs measured: this build's, with its server spinning and
	then asleep between characters (--wait), then with --against the other
	build's client beside the spinning server. The pulse program and the
	facts are this build's (run.sh builds them)."""
	server = os.path.join(args.build, "server")
	ours = {"client": os.path.join(args.build, "client"), "pulse": os.path.join(args.build, "bench", "pulse"),
		"facts": Facts(args.build), "label": source_commit(args.build)}
	modes = [dict(ours, server=[server, *options], server_mode=mode) for mode, options in SERVER_MODES.items()]
	if not args.against:
		return modes
	return modes + [dict(modes[0], client=os.path.join(args.against, "client"), label=source_commit(args.against))]


def what_is_measured(binaries, builds):
	"""How the progress line names them: the server's mode, and the client's
	build where two are measured."""
	server = f"server {binaries['server_mode']}"
	return f"{binaries['label']} client, {server}" if len(builds) > len(SERVER_MODES) else server


def scenarios(args):
	"""The scenarios in order, each its name, its characters and what makes
	its row, called with the programs, the name and the characters. They
	come in groups, each group measured for one build after the other, so
	that the clients of two builds meet the same load; each text length of
	one client is a group of its own."""
	groups = [[("one client", int(chars), partial(one_client_row, repeat=args.repeat, shim=args.shim))]
		for chars in args.sizes.split(",")]
	groups.append([(f"{count} clients at once", count * args.concurrent_chars,
		partial(clients_at_once_row, count=count)) for count in (2, 4)])
	if args.arriving:
		groups[-1].append((f"{args.arriving} clients arriving behind a holder",
			HOLDER_CHARS + args.arriving * ARRIVING_CHARS,
			partial(arriving_row, count=args.arriving, repeat=args.repeat)))
	loaded = args.loaded_chars
	groups.append([("one client, 2 CPU loaders", loaded, partial(loaded_row, loaders=2)),
		("2 busy processes on the server's CPU", loaded, partial(loaded_row, loaders=2, beside_server=True)),
		("server stopped 20 ms in 100", loaded, partial(loaded_row, stops=(0.02, 0.1)))]
		+ [(f"2 CPUs, {loaders} busy processes", loaded, partial(loaded_row, loaders=loaders, cpus=two_cpus()))
			for loaders in (2, 4)])
	if args.long_chars:
		groups[-1].append(("one client", args.long_chars, loaded_row))
	if args.burst_chars:
		groups.append([(f"{BURSTS} bursts of {BURST_US // 1000} ms on its CPU", args.burst_chars,
			partial(burst_row, repeat=args.repeat))])
	return groups


def print_summary(rows):
	"""Each client's and server's medians over the idle rows timed with the
	kill clock."""
	for client, server in dict.fromkeys((r["client"], r["server"]) for r in rows):
		idle = [r for r in rows if (r["client"], r["server"]) == (client, server) and r["kill_ratio"] is not None]
		if idle:
			def median(key):
				return round(statistics.median(r[key] for r in idle), 4)
			print(f"{client}, server {server}, idle rows: {median('kill_ratio')} x the floor with kill,"
				f" cpu {median('cpu_pct')} %, bare loop {median('bare_cpu_pct')} %,"
				f" server idle {median('server_idle_pct')} %, receiving {median('server_cpu_pct')} %")



def main():
	args = parse_args()
	missing = args.plot and plot.missing_matplotlib()
	if missing:
		print(f"--plot: {missing}", file=sys.stderr)
		return 2
	builds = measured(args)
	if args.cpus:
		os.sched_setaffinity(0, {int(c) for c in args.cpus.split(",")})
	cpus = len(os.sched_getaffinity(0))
	facts = builds[0]["facts"]
	print(f"{cpus} CPUs, floor {facts.floor_ms:.1f} ms a character, client echo to /dev/null, server output on a pipe")
	print_header(facts)
	groups = scenarios(args)
	progress.total = len(builds) * sum(map(len, groups))
	rows = []
	try:
		for group in groups:
			for binaries in builds:
				progress.measured = what_is_measured(binaries, builds)
				for scenario, chars, make_row in group:
					progress.start(scenario, chars)
					r = make_row(binaries, scenario, chars)
					rows.append(dict(r, vs_spin=beside_spin(rows, r)))
					print_row(rows[-1])
	finally:
		stop_all()
		if rows:
			write_csv(args.csv, rows, machine(args.build))
			print(f"written to {args.csv}")
	print_summary(rows)
	if args.plot:
		plot.draw([args.csv] + ([args.beside] if args.beside else []), args.plot, facts)
		print(f"drawn in {args.plot}")
	return 0 if all(r["exact"] for r in rows) else 1


if __name__ == "__main__":
	sys.exit(main())
