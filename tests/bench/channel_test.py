"""The benchmark run end to end on the programs of the build named by
BENCH_BUILD_DIR, with texts of a few characters, alone and measured
against itself: a progress line on standard error as each scenario starts
and nothing else there, one row a scenario and server in the CSV, `exact`
written as the table writes it."""

import csv
import os
import subprocess
import sys
import tempfile
import unittest

CHANNEL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "channel.py")
BUILD = os.environ["BENCH_BUILD_DIR"]


class ShortRun(unittest.TestCase):
	def test_progress_lines_match_the_rows(self):
		# Each scenario runs for a spinning server and a waiting one, and
		# its line names the server; with --against also for the other
		# build's client, and its line names the client too.
		for against in ([], ["--against", BUILD]):
			with self.subTest(against=against):
				self.check_progress(against)

	def check_progress(self, against):
		with tempfile.TemporaryDirectory() as tmp:
			results = os.path.join(tmp, "results.csv")
			done = subprocess.run([sys.executable, CHANNEL, "--build", BUILD,
				"--csv", results, "--sizes", "3,5", "--repeat", "1", "--concurrent-chars", "2",
				"--loaded-chars", "4", "--long-chars", "6", "--burst-chars", "0", "--arriving", "2", *against],
				capture_output=True, text=True, timeout=600)
			self.assertEqual(done.returncode, 0, done.stderr)
			with open(results, newline="") as f:
				rows = list(csv.DictReader(f))
			self.assertTrue(os.path.exists(os.path.join(tmp, "results.pauses.csv")))
		expected = [f"[{i}/{len(rows)}] {r['scenario']}, {int(r['chars']):,} characters ("
			+ (f"{r['client']} client, " if against else "") + f"server {r['server']})…"
			for i, r in enumerate(rows, 1)]
		self.assertEqual(done.stderr.splitlines(), expected)
		self.assertEqual({r["exact"] for r in rows}, {"yes"})
		# Both servers, each weighed idle and receiving; the waiting one's
		# pace against the spinning one's.
		self.assertEqual({r["server"] for r in rows}, {"spin", "wait"})
		for r in rows:
			self.assertTrue(r["server_idle_pct"] and r["server_cpu_pct"], r)
			self.assertEqual(bool(r["vs_spin"]), r["server"] == "wait", r)
		# Only the clients arriving behind a holder measure hand-overs and
		# their order, which a loaded machine may change.
		for r in rows:
			arriving = r["scenario"] == "2 clients arriving behind a holder"
			self.assertEqual(bool(r["handover_ms"]), arriving, r)
			self.assertIn(r["in_order"], {"yes", "NO"} if arriving else {""}, r)
		# The machine, the header, a line a row and where the CSV went.
		self.assertEqual(len(done.stdout.splitlines()), len(rows) + 3, done.stdout)


if __name__ == "__main__":
	unittest.main()
