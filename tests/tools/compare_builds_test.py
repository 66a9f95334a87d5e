#!/usr/bin/env python3
"""bench/compare_builds' arguments, exit codes and stop, on stand-in benchmark programs: shell
scripts that list two rows and print one fixed time per row, so no benchmark runs.

  compare_builds_test.py PATH/TO/bench/compare_builds
"""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SCRIPT = None
CORE = str(min(os.sched_getaffinity(0)))

# $1.. are the program's arguments; the time of a run is the row's base times the next factor of
# FACTORS (a counter file turns through them), so a stand-in can be steady, slower or noisy.
STAND_IN = """#!/bin/sh
case "$1" in
  --benchmark_list_tests=true) printf '%s\\n' {rows} | grep -E -- "${{2#--benchmark_filter=}}"; exit 0 ;;
esac
row=${{1#--benchmark_filter=^}}
row=$(printf '%s' "${{row%$}}" | tr -d '\\\\')
{before_run}
count=$(cat "{counter}" 2>/dev/null || echo 0)
echo $((count + 1)) > "{counter}"
set -- {factors}
shift $((count % $#))
printf '{{"benchmarks": [{{"name": "%s", "run_type": "iteration", "cpu_time": %s, "real_time": %s, "time_unit": "ns"}}]}}\\n' \\
  "$row" "$1" "$1"
"""


class CompareBuildsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def stand_in(self, name, factors=("1000",), rows=("BM_SixteenCold/style:0/key:0", "BM_RoughnessCached", "BM_Other"), before_run=""):
        path = os.path.join(self.dir.name, name)
        with open(path, "w") as out:
            out.write(STAND_IN.format(rows=" ".join(rows), counter=path + ".count", factors=" ".join(factors),
                                      before_run=before_run))
        os.chmod(path, 0o755)
        return path

    def run_script(self, *args, timeout=60):
        done = subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True, timeout=timeout)
        return done.returncode, done.stdout, done.stderr

    def test_refuses_bad_arguments_with_2(self):
        steady = self.stand_in("a")
        cases = [
            ("no --core", [steady, steady], "--core"),
            ("a core not ours", [steady, steady, "--core", "100000"], "--core"),
            ("no program there", [steady, os.path.join(self.dir.name, "none"), "--core", CORE], "no benchmark program"),
            ("too few rounds", [steady, steady, "--core", CORE, "--min-rounds", "3"], "rounds"),
            ("more than the limit", [steady, steady, "--core", CORE, "--max-rounds", "101"], "rounds"),
            ("a line of 0", [steady, steady, "--core", CORE, "--line", "0"], "--line"),
            ("a min time not a number", [steady, steady, "--core", CORE, "--min-time", "1;true"], "--min-time"),
            ("a program name with a path", [self.dir.name, self.dir.name, "--core", CORE, "--program", "../a"],
             "--program"),
            ("no row matches", [steady, steady, "--core", CORE, "--filter", "^BM_None$"], "no row"),
            ("the default filter's rows missing", [self.stand_in("c", rows=("BM_Other",)), steady, "--core", CORE],
             "no row"),
        ]
        for name, args, said in cases:
            with self.subTest(name):
                code, _, err = self.run_script(*args)
                self.assertEqual(code, 2)
                self.assertIn(said, err)

    def test_exit_status_answers_whether_a_row_is_below_the_line(self):
        rounds = ["--core", CORE, "--min-rounds", "5", "--max-rounds", "5"]
        cases = [
            # name, B's factors, exit status, what the summary says
            ("the same speed", ["1000"], 0, "No row below 0.95"),
            ("3 % slower, above the line", ["1030"], 0, "No row below 0.95"),
            ("10 % slower", ["1100"], 1, "2 of 2 rows FLAGGED"),
            ("too noisy to answer", ["1000", "1400", "700", "1250", "800"], 2, "NO ANSWER"),
        ]
        for name, factors, status, said in cases:
            with self.subTest(name):
                code, out, err = self.run_script(self.stand_in("a"), self.stand_in("b", factors), *rounds)
                self.assertEqual(code, status, out + err)
                self.assertIn(said, out)

    def test_a_failing_program_is_a_run_error(self):
        failing = self.stand_in("b", before_run='echo "broken" >&2; exit 3')
        code, _, err = self.run_script(self.stand_in("a"), failing, "--core", CORE)
        self.assertEqual(code, 2)
        self.assertIn("broken", err)

    def test_a_stopped_run_says_its_table_is_partial_and_ends_its_program(self):
        pid_file = os.path.join(self.dir.name, "pid")
        # The second row's run hangs, as a stand-in that stops answering; exec keeps its process the one started.
        hanging = self.stand_in("b", before_run=f'case "$1" in *Roughness*) echo $$ > "{pid_file}"; exec sleep 60 ;; esac')
        process = subprocess.Popen([sys.executable, SCRIPT, self.stand_in("a"), hanging, "--core", CORE],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 20
        while not os.path.exists(pid_file) and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.2)
        process.send_signal(signal.SIGTERM)
        out, err = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 128 + signal.SIGTERM, out + err)
        self.assertIn("PARTIAL TABLE", out)
        self.assertIn("open", out)
        with open(pid_file) as pid:
            hung = int(pid.read())
        with self.assertRaises(ProcessLookupError):
            os.kill(hung, 0)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
