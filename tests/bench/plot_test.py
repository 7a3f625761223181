"""The benchmark's picture, drawn from the small fixed CSVs beside this file
(today.csv with its pauses; before.csv, of another build, with an extra
column, an extra scenario, a row that was not exact and no pauses; both
made before the server's columns; servers.csv with its pauses, of a
spinning server and a waiting one) against the floor of the build named by
BENCH_BUILD_DIR, and what --plot does where matplotlib is missing."""

import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
BENCH = os.path.join(HERE, "..", "..", "bench")
TODAY = os.path.join(HERE, "today.csv")
BEFORE = os.path.join(HERE, "before.csv")
SERVERS = os.path.join(HERE, "servers.csv")
BUILD = os.environ["BENCH_BUILD_DIR"]

sys.path.insert(0, BENCH)
import plot  # noqa: E402
from facts import Facts  # noqa: E402

PAUSE_US = Facts(BUILD).pause_us

SVG_TEXT = "{http://www.w3.org/2000/svg}text"


def run(*argv, env=None):
	return subprocess.run([sys.executable, *argv], capture_output=True, text=True, env=env, timeout=120)


class Drawing(unittest.TestCase):
	CASES = [
		# (CSVs, texts the SVG holds, texts it must not hold)
		([TODAY], ["today.csv (62eda348e972)", f"floor, {PAUSE_US:g} µs", "one client, 100 chars",
			"2 clients at once, 1,000 chars", "server stopped 20 ms in 100, 1,000 chars"],
			["not exact:", "no pauses were timed"]),
		([TODAY, BEFORE], ["today.csv (62eda348e972)", "before.csv (27e08fd)",
			"a burst of real-time work, 2,000 chars", "not exact: 77 intact"],
			["no pauses were timed"]),
		([BEFORE], ["no pauses were timed", "not exact: 77 intact"], []),
		([SERVERS, TODAY], ["servers.csv (cdeb1c5f5398, server spin)",
			"servers.csv (cdeb1c5f5398, server wait)", "today.csv (62eda348e972)",
			"2 busy processes on the server's CPU, 1,000 chars", "server CPU while it receives, %",
			"server CPU idle, before the clients, %"], ["not exact:", "no pauses were timed"]),
	]

	def draw(self, csvs):
		"""The text of every <text> element of the SVG drawn from `csvs`."""
		with tempfile.TemporaryDirectory() as tmp:
			svg = os.path.join(tmp, "runs.svg")
			done = run(os.path.join(BENCH, "plot.py"), *csvs, "-o", svg, "--build", BUILD)
			self.assertEqual(done.returncode, 0, done.stderr)
			self.assertEqual(done.stdout, f"drawn in {svg}\n")
			root = ElementTree.parse(svg).getroot()
		self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
		return [element.text or "" for element in root.iter(SVG_TEXT)]

	@unittest.skipIf(plot.missing_matplotlib(), plot.missing_matplotlib())
	def test_draws_both_panels_of_every_run(self):
		for csvs, held, absent in self.CASES:
			with self.subTest(csvs=[os.path.basename(c) for c in csvs]):
				texts = self.draw(csvs)
				joined = "\n".join(texts)
				for title in (plot.PAUSES_TITLE, plot.SCENARIOS_TITLE):
					self.assertIn(title, texts)
				for text in held:
					self.assertIn(text, joined)
				for text in absent:
					self.assertNotIn(text, joined)


	@unittest.skipIf(plot.missing_matplotlib(), plot.missing_matplotlib())
	def test_the_floor_is_an_edge_of_the_pauses_bins(self):
		for offsets in ([0.1, 10.0, 30.0], [-0.07, 0.05] + [0.2] * 300 + [900.0]):
			pauses = [PAUSE_US + offset for offset in offsets]
			with self.subTest(pauses=pauses[:3]):
				bins = plot.pause_bins([{"pauses": pauses}], PAUSE_US)
				self.assertIn(PAUSE_US, bins)
				self.assertLess(bins[0], min(pauses))


class WithoutMatplotlib(unittest.TestCase):
	"""A matplotlib that fails to import stands in for a missing one."""

	def setUp(self):
		self.tmp = tempfile.TemporaryDirectory()
		self.addCleanup(self.tmp.cleanup)
		os.mkdir(os.path.join(self.tmp.name, "matplotlib"))
		with open(os.path.join(self.tmp.name, "matplotlib", "__init__.py"), "w") as f:
			f.write("raise ImportError('hidden by the test')\n")
		self.env = dict(os.environ, PYTHONPATH=self.tmp.name)

	def assert_refused(self, done, written):
		self.assertEqual(done.returncode, 2, done.stderr)
		self.assertEqual(done.stdout, "")
		self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
		self.assertIn("apt-get install python3-matplotlib", done.stderr)
		self.assertIn("pip install matplotlib", done.stderr)
		self.assertFalse(os.path.exists(written))

	def test_plot_says_what_to_install(self):
		svg = os.path.join(self.tmp.name, "runs.svg")
		self.assert_refused(run(os.path.join(BENCH, "plot.py"), TODAY, "-o", svg, env=self.env), svg)

	def test_channel_refuses_before_measuring(self):
		# No build here: a run that started measuring would fail otherwise.
		results = os.path.join(self.tmp.name, "results.csv")
		done = run(os.path.join(BENCH, "channel.py"), "--build", self.tmp.name, "--csv", results,
			"--plot", os.path.join(self.tmp.name, "results.svg"), env=self.env)
		self.assert_refused(done, results)


if __name__ == "__main__":
	unittest.main()
