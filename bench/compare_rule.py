#!/usr/bin/env python3
"""The rule by which compare_builds tells whether a row is below the line, and its check.

A row's rounds give log ratios x = ln(A time / B time). The row's ratio is their centre, estimated
as the median of all pairwise means (x_i + x_j) / 2, i <= j (Hodges-Lehmann: the median of a
symmetric spread, steadier than the plain median and as little moved by a wild round). Its interval
comes from the same pairwise means (Wilcoxon signed rank): whatever the spread's shape, it misses
the true ratio on each side in at most STOP_ERROR of rows.

From MIN_ROUNDS on, a row is decided as soon as its interval lies wholly below the line ("below":
flagged) or wholly above it ("not below"). A row still open gets another round, up to MAX_ROUNDS,
and is then decided by its ratio ("near": its true ratio is close to the line), flagged only if
the plain median of its rounds is below the line too (a skewed row's centre is less sure); a near
row whose interval is still wider than ROW_WIDTH_LIMIT stays undecided. A run whose noise (the
spread of rounds around their rows' ratios) is above RUN_NOISE_LIMIT answers nothing: the errors
above were measured on noise up to about that.

Run as a program, this file checks the rule on rounds recorded with `compare_builds --raw` from a
build compared with itself: it replays many runs, drawing each row's rounds from the recorded ones
with planted slowdowns added, and prints how often rows are flagged.

  bench/compare_rule.py RECORD.json [--runs 1000] [--sd 0.055] [--seed 62]
"""

import argparse
import functools
import json
import math
import random
import statistics
import sys

MIN_ROUNDS = 8
MAX_ROUNDS = 14
STOP_ERROR = 0.05
ROW_WIDTH_LIMIT = 0.15  # log ratio: about three times a near row's width on noise of 5.5 %
RUN_NOISE_LIMIT = 0.05  # above it, unchanged rows are flagged in more than 1 run in 20
ROUNDS_LIMIT = 100  # the most rounds a row may be given: the rank tables grow with it

OPEN, NOT_BELOW, BELOW, UNDECIDED = "open", "not below", "below", "undecided"


_rank_counts = [[1]]  # [n][s]: how many of the 2^n sign patterns have positive ranks summing to s


@functools.lru_cache(maxsize=None)
def _signed_rank_cumulative(rounds):
    """P(signed-rank sum <= s) for s = 0 .. n(n+1)/2, for n rounds centred on the true ratio."""
    while len(_rank_counts) <= rounds:
        counts, rank = _rank_counts[-1], len(_rank_counts)
        grown = counts + [0] * rank
        for total, count in enumerate(counts):
            grown[total + rank] += count
        _rank_counts.append(grown)
    cumulative, below = [], 0
    for count in _rank_counts[rounds]:
        below += count
        cumulative.append(below / 2 ** rounds)
    return tuple(cumulative)


@functools.lru_cache(maxsize=None)
def rank_skip(rounds, error):
    """How many of the smallest (and largest) pairwise means an interval missing at most `error` on
    each side leaves out; 0 when the rounds are too few for one."""
    skip = 0
    for probability in _signed_rank_cumulative(rounds):
        if probability > error:
            break
        skip += 1
    return skip


def pairwise_means(log_ratios):
    values = sorted(log_ratios)
    return sorted((values[i] + values[j]) / 2 for i in range(len(values)) for j in range(i, len(values)))


def centre(means):
    """The median of sorted pairwise means."""
    middle = len(means) // 2
    return means[middle] if len(means) % 2 else (means[middle - 1] + means[middle]) / 2


def bounds(means, rounds, error):
    skip = rank_skip(rounds, error)
    return (means[skip - 1], means[-skip]) if skip else (-math.inf, math.inf)


def judge(log_ratios, line, min_rounds=MIN_ROUNDS, max_rounds=MAX_ROUNDS):
    """(verdict, near, ratio, low, high) for a row's rounds so far, the ratio and its interval as
    ratios. The verdict is OPEN while the row needs more rounds."""
    rounds = len(log_ratios)
    means = pairwise_means(log_ratios)
    ratio = centre(means)
    low, high = bounds(means, rounds, STOP_ERROR)
    limit = math.log(line)
    as_ratios = (math.exp(ratio), math.exp(low), math.exp(high))
    if rounds >= min_rounds:
        if high < limit:
            return (BELOW, False) + as_ratios
        if low >= limit:
            return (NOT_BELOW, False) + as_ratios
        if rounds >= max_rounds:
            if high - low > ROW_WIDTH_LIMIT:
                return (UNDECIDED, True) + as_ratios
            # Near the line, the plain median must agree: a skewed row's centre is less sure.
            below = ratio < limit and statistics.median(log_ratios) < limit
            return (BELOW if below else NOT_BELOW, True) + as_ratios
    return (OPEN, False) + as_ratios


def run_noise(rows_log_ratios):
    """The machine's noise over a run: the spread of every round's log ratio around its row's ratio,
    as a standard deviation read from the quartiles (so a few wild rounds do not set it)."""
    residuals = []
    for logs in rows_log_ratios:
        if len(logs) >= 2:
            shift = centre(pairwise_means(logs))
            residuals += [x - shift for x in logs]
    if len(residuals) < 4:
        return 0.0
    q = statistics.quantiles(residuals, n=4)
    return (q[2] - q[0]) / 1.349


# ---- the check by resampling ------------------------------------------------------------------

def recorded_rows(record):
    """Each row's log ratios from a --raw record, centred on the row's own ratio (a build compared
    with itself has a true ratio of exactly 1), and its mean seconds per round if recorded."""
    rows = {}
    for name, row in record["rows"].items():
        logs = [math.log(a / b) for a, b in zip(row["before_ns"], row["after_ns"])]
        if len(logs) >= 2:
            shift = centre(pairwise_means(logs))
            rows[name] = ([x - shift for x in logs], row.get("seconds_per_round"))
    return rows


def replay_run(pools, slowdown, line, rng):
    """One replayed run: for each row, draws rounds until the rule decides. Returns (rows flagged,
    rows undecided, rounds drawn per row, whether the run was too noisy to answer)."""
    shift = -math.log1p(slowdown)
    flagged, undecided, drawn_rows = 0, 0, []
    for pool in pools:
        drawn = []
        while True:
            drawn.append(rng.choice(pool) + shift)
            verdict = judge(drawn, line)[0]
            if verdict != OPEN:
                break
        flagged += verdict == BELOW
        undecided += verdict == UNDECIDED
        drawn_rows.append(drawn)
    return flagged, undecided, [len(d) for d in drawn_rows], run_noise(drawn_rows) > RUN_NOISE_LIMIT


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("record", help="a compare_builds --raw file of a build compared with itself")
    parser.add_argument("--runs", type=int, default=1000, help="replayed runs per line (10 to 100000)")
    parser.add_argument("--sd", default="0.055",
                        help="also replay at these standard deviations of the log ratio (comma-separated; 0 for "
                             "none): each row's rounds drawn from all rows' rounds scaled to it, and from its own")
    parser.add_argument("--line", type=float, default=0.95)
    parser.add_argument("--seed", type=int, default=62)
    parser.add_argument("--slowdowns", default="0,2.5,5,7.5,10,15", help="planted slowdowns in percent")
    args = parser.parse_args()
    if not 10 <= args.runs <= 100000:
        parser.error("--runs must be 10 to 100000")
    if not 0 < args.line < 10:
        parser.error("--line must be above 0 and below 10")
    try:
        slowdowns = [float(s) / 100 for s in args.slowdowns.split(",")]
        sds = [float(s) for s in args.sd.split(",") if float(s) > 0]
    except ValueError:
        parser.error("--slowdowns and --sd take numbers separated by commas")
    if any(s <= -1 for s in slowdowns):
        parser.error("a slowdown must be above -100 %")
    try:
        with open(args.record) as source:
            rows = recorded_rows(json.load(source))
    except (OSError, ValueError, KeyError, TypeError, AttributeError, ZeroDivisionError) as error:
        print(f"compare_rule: cannot read {args.record}: {error}", file=sys.stderr)
        return 2
    if not rows:
        print("compare_rule: the record holds no row with two rounds", file=sys.stderr)
        return 2

    pools = [logs for logs, _ in rows.values()]
    pooled = [x for pool in pools for x in pool]
    recorded_sd = statistics.pstdev(pooled)
    print(f"{len(pools)} rows, {len(pooled)} recorded rounds; log ratio around each row's ratio: "
          f"SD {recorded_sd:.3f}, single rounds {math.exp(min(pooled)):.2f}-{math.exp(max(pooled)):.2f}")
    noises = [(f"each row's own rounds (SD {recorded_sd:.3f})", pools)]
    for sd in sds:
        scale = sd / recorded_sd
        noises.append((f"all rows' rounds x{scale:.2f} (SD {sd:.3f}, "
                       f"{math.exp(min(pooled) * scale):.2f}-{math.exp(max(pooled) * scale):.2f})",
                       [[x * scale for x in pooled]] * len(pools)))
        noises.append((f"each row's own rounds at SD {sd:.3f}",
                       [[x * sd / (statistics.pstdev(pool) or 1) for x in pool] for pool in pools]))
    seconds = [s for _, s in rows.values() if s]

    rng = random.Random(args.seed)
    print(f"{args.runs} replayed runs a line; rule: {MIN_ROUNDS} to {MAX_ROUNDS} rounds, line {args.line}\n")
    print(f"{'noise':<42} {'slower':>6} {'ratio':>6} {'flagged':>8} {'runs flagging':>13} "
          f"{'runs undecided':>14} {'runs too noisy':>14} {'rounds/row':>10} {'worst run':>9}")
    for label, noise_pools in noises:
        for slowdown in slowdowns:
            flagged_rows, runs_flagging, runs_undecided, runs_noisy = 0, 0, 0, 0
            all_rounds, run_rounds = 0, []
            for _ in range(args.runs):
                flagged, undecided, rounds, noisy = replay_run(noise_pools, slowdown, args.line, rng)
                all_rounds += sum(rounds)
                run_rounds.append(sum(rounds))
                if noisy:  # the run answers nothing
                    runs_noisy += 1
                    continue
                flagged_rows += flagged
                runs_flagging += flagged > 0
                runs_undecided += undecided > 0
            total = args.runs * len(pools)
            print(f"{label:<42} {slowdown * 100:5.1f}% {1 / (1 + slowdown):6.3f} "
                  f"{100 * flagged_rows / total:7.2f}% {100 * runs_flagging / args.runs:12.2f}% "
                  f"{100 * runs_undecided / args.runs:13.2f}% {100 * runs_noisy / args.runs:13.2f}% "
                  f"{all_rounds / total:10.1f} {max(run_rounds) / len(pools):9.1f}", flush=True)
    print("\nflagged: share of all rows flagged (a run too noisy to answer flags none); runs flagging, runs "
          "undecided: share of runs with at least one such row; runs too noisy: share of runs whose noise was "
          f"above {RUN_NOISE_LIMIT} and so answered nothing; rounds/row: mean rounds a row was given; worst run: "
          "the most rounds of one run, per row")
    if seconds:
        print(f"seconds a row's round took (mean over rows): {statistics.mean(seconds):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
