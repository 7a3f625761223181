#!/usr/bin/env python3
"""Draws what the channel benchmark measured as one SVG of two panels: how
the pauses timed by the kill clock are spread around the client's pause, and,
for each scenario, the client's time a character as a ratio to the floor,
its CPU share, and the server's CPU share while it received and while it
was idle, with a mark on every row whose output was not exact. Each client
and server measured (a spinning one, one with --wait) is a run of its own,
drawn side by side with the others in each panel; a second CSV (another
build, measured the same way) adds its runs.

Reads columns by name and ignores those it does not draw. The pauses come
from the file beside each CSV that channel.py writes with it (NAME.pauses.csv
beside NAME.csv); a CSV without one draws no pauses. The floor, the pause
and the signals of a character, is that of the build given by --build.

Needs matplotlib, for the Python that runs this: Debian's python3-matplotlib
for /usr/bin/python3, or pip's matplotlib for another.
"""

import argparse
import csv
import os
import sys

import facts

try:
	import matplotlib
	import numpy
except ImportError:
	matplotlib = None

# One a run: a CSV holds up to three (two servers, and a second client),
# and two CSVs are drawn at the most.
COLORS = ("tab:blue", "tab:orange", "tab:green", "tab:red", "tab:purple", "tab:brown")

PAUSES_TITLE = "Pauses from each signal to the next, timed by the kill clock"
SCENARIOS_TITLE = ("Each scenario: the client's time a character against the floor, its CPU,"
	" and the server's CPU receiving and idle")


def pauses_path(csv_path):
	"""Where the pauses of the run written to `csv_path` go."""
	return os.path.splitext(csv_path)[0] + ".pauses.csv"


def missing_matplotlib():
	"""None where matplotlib can be imported, else one line saying what to install."""
	if matplotlib is None:
		return (f"drawing needs matplotlib, which {sys.executable} lacks: "
			"apt-get install python3-matplotlib (for Debian's /usr/bin/python3), "
			f"or {sys.executable} -m pip install matplotlib")
	return None


def read_csv(path):
	with open(path, newline="") as f:
		return list(csv.DictReader(f))


def measured(row):
	"""What a row (or a pause) was measured with: its client and its server,
	None for a column that a CSV made before lacks."""
	return row.get("client"), row.get("server")


def read_runs(path):
	"""The runs of a CSV, one a client and a server where its rows name them
	(a run measures a spinning server and one with --wait, and with
	--against a second client), else one: each with its rows, its pauses in
	microseconds (None when it has none) and its name in the legends."""
	rows = read_csv(path)
	pauses_file = pauses_path(path)
	pauses = read_csv(pauses_file) if os.path.exists(pauses_file) else None
	runs = []
	for client, server in dict.fromkeys(map(measured, rows)):
		own = [r for r in rows if measured(r) == (client, server)]
		commit = own[0].get("commit") if own else None
		named = [n for n in (client or commit, server and f"server {server}") if n]
		name = os.path.basename(path) + (f" ({', '.join(named)})" if named else "")
		timed = None if pauses is None else [float(p["pause_us"]) for p in pauses
			if measured(p) == (client, server)]
		runs.append({"rows": own, "pauses": timed, "name": name})
	return runs


def pause_bins(runs, floor_us):
	"""About a hundred bins, a multiple of 0.1 us wide, from just below the
	floor to where 99.5 % of the pauses have ended; longer pauses fall in
	the last bin. The floor is an edge, so that no bin holds pauses on both
	sides of it."""
	every = numpy.concatenate([run["pauses"] for run in runs])
	low = min(floor_us - 0.5, every.min())
	high = max(floor_us + 2.0, numpy.quantile(every, 0.995))
	width = max(1, round((high - low) * 10 / 100)) / 10
	below, above = numpy.ceil((floor_us - low) / width), numpy.ceil((high - floor_us) / width)
	return floor_us + width * numpy.arange(-below, above + 1)


def draw_pauses(ax, runs, floor_us):
	timed = [run for run in runs if run["pauses"]]
	ax.set_title(PAUSES_TITLE)
	if not timed:
		ax.text(0.5, 0.5, "no pauses were timed", ha="center", va="center", transform=ax.transAxes)
		return
	bins = pause_bins(timed, floor_us)
	values = [numpy.clip(run["pauses"], bins[0], bins[-1]) for run in timed]
	shares = [numpy.full(len(v), 100 / len(v)) for v in values]
	ax.hist(values, bins, weights=shares, label=[run["name"] for run in timed],
		color=[run["color"] for run in timed])
	ax.axvline(floor_us, color="black", linestyle="--", label=f"floor, {floor_us:g} µs")
	ax.set_yscale("log")
	ax.set_xlabel(f"pause, µs (longer than {bins[-1]:.1f} µs: in the last bin)")
	ax.set_ylabel("share of the pauses, %")
	ax.legend()


def scenario_label(row):
	return f"{row['scenario']}, {int(row['chars']):,} chars"


def scenario_labels(runs):
	"""Every scenario of every run once, in the order the runs met them."""
	labels = {}
	for run in runs:
		for row in run["rows"]:
			labels.setdefault(scenario_label(row), None)
	return list(labels)


def draw_bars(ax, runs, labels, column, base):
	"""One bar a run and a scenario, from `base` to the column's value, with
	the value written beside it; a row whose output was not exact is hatched
	and says how many characters came through intact."""
	height = 0.8 / len(runs)
	top = base
	for i, run in enumerate(runs):
		# A CSV made before may lack the column, or a row its value.
		for row in (r for r in run["rows"] if r.get(column)):
			y = labels.index(scenario_label(row)) + (i - (len(runs) - 1) / 2) * height
			value = float(row[column])
			exact = row["exact"] == "yes"
			ax.barh(y, value - base, height, left=base, color=run["color"],
				hatch=None if exact else "//", edgecolor=run["color"] if exact else "black")
			note = "" if exact else f"  not exact: {int(row['intact']):,} intact"
			ax.text(value, y, f" {row[column]}{note}", va="center", fontsize="small",
				color="black" if exact else "red")
			top = max(top, value)
	# Room for the values written beside the longest bar.
	span = top - base or 1.0
	ax.set_xlim(base - 0.02 * span, top + 0.6 * span)


def draw_scenarios(axes, runs, facts):
	labels = scenario_labels(runs)
	ratio, cpu, server_cpu, server_idle = axes
	draw_bars(ratio, runs, labels, "ratio", base=1.0)
	ratio.axvline(1.0, color="black", linestyle="--")
	ratio.set_xlabel(f"client time a character / {facts.floor_ms:g} ms"
		f" (the floor, {facts.bits} × {facts.pause_us:g} µs)")
	ratio.set_yticks(range(len(labels)), labels)
	ratio.invert_yaxis()
	draw_bars(cpu, runs, labels, "cpu_pct", base=0.0)
	cpu.set_xlabel("client CPU, % of its wall time")
	draw_bars(server_cpu, runs, labels, "server_cpu_pct", base=0.0)
	server_cpu.set_xlabel("server CPU while it receives, %")
	draw_bars(server_idle, runs, labels, "server_idle_pct", base=0.0)
	server_idle.set_xlabel("server CPU idle, before the clients, %")
	Patch = matplotlib.patches.Patch
	ratio.legend(handles=[Patch(color=run["color"], label=run["name"]) for run in runs]
		+ [Patch(facecolor="white", edgecolor="black", hatch="//", label="output not exact")])


def draw(csv_paths, svg_path, facts):
	"""Draws the runs of `csv_paths` (one or two) into `svg_path`, against
	the floor of `facts`."""
	matplotlib.use("svg")
	from matplotlib import pyplot as plt

	# Text stays text, and the same CSVs draw the same file.
	plt.rcParams.update({"svg.fonttype": "none", "svg.hashsalt": "tarnel"})
	runs = [run for path in csv_paths for run in read_runs(path)]
	for run, color in zip(runs, COLORS):
		run["color"] = color
	rows = len(scenario_labels(runs)) * len(runs)
	fig = plt.figure(figsize=(20, 5 + 0.3 * rows), layout="constrained")
	top, bottom = fig.subfigures(2, 1, height_ratios=(4, 1 + 0.3 * rows))
	draw_pauses(top.subplots(), runs, facts.pause_us)
	bottom.suptitle(SCENARIOS_TITLE)
	draw_scenarios(bottom.subplots(1, 4, sharey=True), runs, facts)
	fig.savefig(svg_path, metadata={"Date": None})
	plt.close(fig)


def parse_args():
	p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
	p.add_argument("csv", nargs="+", help="the benchmark's CSV, and another to draw beside it")
	p.add_argument("-o", "--output", help="the SVG to write (default: beside the first CSV)")
	p.add_argument("--build", default=facts.DEFAULT_BUILD, help="the build whose floor the runs are drawn against")
	args = p.parse_args()
	if len(args.csv) > 2:
		p.error("at most two CSVs")
	return args


def main():
	args = parse_args()
	missing = missing_matplotlib()
	if missing:
		print(missing, file=sys.stderr)
		return 2
	output = args.output or os.path.splitext(args.csv[0])[0] + ".svg"
	draw(args.csv, output, facts.Facts(args.build))
	print(f"drawn in {output}")
	return 0


if __name__ == "__main__":
	sys.exit(main())
