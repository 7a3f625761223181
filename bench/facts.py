"""What the benchmark takes from the build it measures, as that build's
bench_facts prints it (facts.cpp): the protocol's floor, which the client's
pace is measured against, and the program that prints the server's lines
for a text."""

import os
import subprocess

# The default preset's build, beside the scripts.
DEFAULT_BUILD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build")


class Facts:
	def __init__(self, build):
		printed = subprocess.run([os.path.join(build, "bench", "bench_facts")],
			capture_output=True, text=True, check=True).stdout
		facts = dict(line.split(" ", 1) for line in printed.splitlines())
		self.bits = int(facts["CHARACTER_BITS"])  # the signals of a character
		self.pause_us = int(facts["PAUSE_NS"]) / 1000  # the pause after each
		self.floor_ms = self.bits * self.pause_us / 1000  # the floor, a character
		self.server_lines = facts["server_lines"]
