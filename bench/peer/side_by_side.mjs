// Side by side on one pinned core, in CPU time: the voicing bench's BM_SixteenCold (our side cold,
// a fresh session per request) and tonal's Voicing.sequence (the peer) on the same 16 chords,
// style by style and key by key, as the median of interleaved rounds.
//
// The peer is measured warm. V8 needs up to 2 s to settle on Voicing.sequence: a fresh process
// took 1.7-4.3 ms of CPU a call in its first 250 ms (up to 14.8 ms of wall time on a loaded core),
// and some took 1.25 s before they reached 0.6-1.0 ms, so the old warm-up of 300 ms in a fresh
// process per key measured the peer 2-3 times too slow. So each round
// starts one peer process (peer_sequence.mjs) that first calls the peer for `--warm` seconds of its
// own CPU time (3 s at least), cycling through the 12 keys, and is then asked on its stdin for every
// key of the round in turn. It reports its calls per 250 ms of the warm-up, and this script prints
// the per-call time of the warm-up's last two seconds beside the measured one, so that a reader
// sees it had settled. It warns both ways: when the last second was still much slower (not
// settled), and when the measured calls were much slower than that second (a busy core or a JIT
// that fell back, which raises our ratio). Each key's ratio is also shown at its lowest and
// highest round, so a spread that one round makes is seen beside the median.
//
// Within a round each key is measured once per side; which side goes first turns with the round
// and the key. Each round takes a new peer process, so the medians also cover how well its JIT
// happened to do. Ratios are taken within a round and then their median, so that drift of the
// machine between rounds cancels.
//
// Usage (from the repository root, after `npm ci` in bench/peer):
//   node bench/peer/side_by_side.mjs [bench[,bench...]] [--rounds=9] [--core=2]
//        [--styles=anthem,split,kenny-barron] [--keys=F,Gb,G] [--ours=0.4] [--peer=0.75] [--warm=3]
//        [--raw=file.json]
// bench: voicing_bench programs, comma-separated (say builds before and after a change; default
// build/bench/voicing_bench); each gets its own table against the same peer runs, and every later
// one its speed ratio to the first. --ours: benchmark_min_time per style and key; --peer: CPU
// seconds the peer is timed per key; --raw writes every round's numbers.
// Not part of the build or CI.
import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const allStyles = ["closed", "shell", "anthem", "split", "guide-color", "kenny-barron"];
const allKeys = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"];

const options = { rounds: "9", core: "2", styles: allStyles.join(","), keys: allKeys.join(","), ours: "0.4",
                  peer: "0.75", warm: "3", raw: "" };
let benchList = "build/bench/voicing_bench";
for (const arg of process.argv.slice(2)) {
  const option = /^--([a-z]+)=(.*)$/.exec(arg);
  if (!option) benchList = arg;
  else if (option[1] in options) options[option[1]] = option[2];
  else throw new Error(`unknown option ${arg}`);
}
const benches = benchList.split(",");
const rounds = Number(options.rounds);
const core = options.core;
const oursSeconds = Number(options.ours);
const peerSeconds = Number(options.peer);
const warmSeconds = Number(options.warm);
const pick = (list, all, what) => list.split(",").map((name) => {
  const index = all.indexOf(name);
  if (index < 0) throw new Error(`unknown ${what} ${name}; one of ${all.join(" ")}`);
  return index;
});
const styles = pick(options.styles, allStyles, "style");
const keys = pick(options.keys, allKeys, "key");
if (!(rounds >= 1) || !/^\d+$/.test(core)) throw new Error("--rounds and --core take whole numbers");
if (!(warmSeconds >= 3)) throw new Error("--warm is at least 3 seconds: the peer takes about 2 to settle");

function collect(child, name) {
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (data) => { stdout += data; });
  child.stderr.on("data", (data) => { stderr += data; });
  return new Promise((resolve, reject) => {
    child.on("error", reject);
    child.on("close", (status) => (status === 0 ? resolve(stdout) : reject(new Error(`${name} failed: ${stderr}`))));
  });
}

// Our microseconds of CPU time per request, by style, in one key.
async function ours(bench, key) {
  const filter = `^BM_SixteenCold/style:(${styles.join("|")})/key:${key}$`;
  const child = spawn("taskset", ["-c", core, bench, `--benchmark_filter=${filter}`, "--benchmark_format=json",
                                  `--benchmark_min_time=${oursSeconds}`]);
  const times = {};
  for (const b of JSON.parse(await collect(child, bench)).benchmarks) {
    if (b.error_occurred) throw new Error(`${bench} ${b.name}: ${b.error_message}`);
    times[Number(/style:(\d+)/.exec(b.name)[1])] = b.cpu_time * { ns: 1e-3, us: 1, ms: 1e3, s: 1e6 }[b.time_unit];
  }
  for (const style of styles) if (!(style in times)) throw new Error(`${bench} has no BM_SixteenCold/style:${style}/key:${key}`);
  return times;
}

// One peer process for a round: warmed when `start` resolves, then measured key by key.
class Peer {
  async start() {
    this.child = spawn("taskset", ["-c", core, process.execPath, join(here, "peer_sequence.mjs"), `--warm=${warmSeconds}`],
                       { stdio: ["pipe", "pipe", "inherit"] });
    this.replies = [];
    this.waiting = [];
    this.closed = new Promise((resolve) => this.child.on("close", resolve));
    this.closed.then((status) => {
      this.ended = new Error(`the peer process ended (${status})`);
      for (const { reject } of this.waiting.splice(0)) reject(this.ended);
    });
    createInterface({ input: this.child.stdout }).on("line", (line) => {
      const reply = JSON.parse(line);
      if (this.waiting.length) this.waiting.shift().resolve(reply);
      else this.replies.push(reply);
    });
    return (await this.next()).warm;
  }

  next() {
    if (this.replies.length) return Promise.resolve(this.replies.shift());
    if (this.ended) return Promise.reject(this.ended);
    return new Promise((resolve, reject) => this.waiting.push({ resolve, reject }));
  }

  // Microseconds of CPU time per call in one key.
  async measure(key) {
    this.child.stdin.write(`measure ${key} ${peerSeconds}\n`);
    const reply = await this.next();
    if (reply.error) throw new Error(reply.error);
    return (reply.cpu / reply.calls) * 1e6;
  }

  async stop() {
    this.child.stdin.end();
    await this.closed;
  }
}

// Microseconds per call over the warm-up's windows [from, to) counted from its end.
function warmMicros(warm, fromEnd, toEnd) {
  const windows = warm.windows.slice(warm.windows.length - fromEnd, warm.windows.length - toEnd);
  const calls = windows.reduce((sum, count) => sum + count, 0);
  return (windows.length * warm.windowSeconds * 1e6) / calls;
}

// How far apart a round's warm-up and measured peer times may be before it is flagged.
const slack = 1.25;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const perKey = () => allKeys.map(() => []);
const perStyle = () => allStyles.map(perKey);
const peerMicros = perKey();
const ourMicros = benches.map(perStyle);
const versusPeer = benches.map(perStyle);   // peer µs / our µs: our speed over the peer's
const versusFirst = benches.map(perStyle);  // first bench's µs / this one's: its speed-up
const warmRounds = [];
const startedAt = Date.now();
for (let round = 0; round < rounds; ++round) {
  const peer = new Peer();
  const warm = await peer.start();
  const roundPeer = [];
  for (let k = 0; k < keys.length; ++k) {
    const key = keys[k];
    const sides = [...benches.keys(), -1];
    const shift = (round + k) % sides.length;
    const turn = [...sides.slice(shift), ...sides.slice(0, shift)];
    const times = [];
    let peerCall = 0;
    for (const side of turn) {
      if (side < 0) peerCall = await peer.measure(key);
      else times[side] = await ours(benches[side], key);
    }
    roundPeer.push(peerCall);
    peerMicros[key].push(peerCall);
    benches.forEach((_, b) => {
      for (const style of styles) {
        ourMicros[b][style][key].push(times[b][style]);
        versusPeer[b][style][key].push(peerCall / times[b][style]);
        versusFirst[b][style][key].push(times[0][style] / times[b][style]);
      }
    });
  }
  await peer.stop();
  const windowsPerSecond = Math.round(1 / warm.windowSeconds);
  const row = { round: round + 1, first: warmMicros(warm, warm.windows.length, warm.windows.length - 1),
                secondToLast: warmMicros(warm, 2 * windowsPerSecond, windowsPerSecond),
                last: warmMicros(warm, windowsPerSecond, 0), measured: median(roundPeer), windows: warm.windows };
  warmRounds.push(row);
  process.stderr.write(`round ${round + 1} of ${rounds} done after ${((Date.now() - startedAt) / 1e3).toFixed(0)} s; ` +
                       `peer µs per call: warm-up's last second ${row.last.toFixed(0)}, measured ${row.measured.toFixed(0)}` +
                       (row.measured > slack * row.last ? " (measured slower than the warm-up)" :
                        row.last > slack * row.measured ? " (warm-up slower than measured)" : "") + "\n");
}

const width = 7;
const cell = (text, size = width) => String(text).padStart(size);
const label = (text) => String(text).padEnd(22);
const header = label("") + keys.map((k) => cell(allKeys[k])).join("");
const keyRow = (name, values, digits) => label(name) + keys.map((k) => cell(values(k).toFixed(digits))).join("");
const lowest = (values) => Math.min(...keys.map(values));

console.log(`Median of ${rounds} interleaved rounds on core ${core}, CPU time. Ours: BM_SixteenCold (cold), ` +
            `min_time ${oursSeconds} s. Peer: tonal Voicing.sequence (all dictionary, default range, topNoteDiff), ` +
            `${peerSeconds} s per key, in one process per round warmed ${warmSeconds} s of CPU first.`);
console.log("\nPeer warm-up, µs per call: its first 250 ms, its second-to-last and last second; then the median of the round's measured keys");
console.log(label("round") + ["first", "2nd-last", "last", "measured"].map((h) => cell(h, 10)).join(""));
for (const row of warmRounds) {
  console.log(label(row.round) + [row.first, row.secondToLast, row.last, row.measured].map((v) => cell(v.toFixed(0), 10)).join(""));
}
// Either way a round's peer differs from itself: a warm-up much slower than the measured calls
// (not settled) or measured calls much slower than the warm-up (a busy core or a JIT that fell
// back), which makes the peer look slow and raises our ratio.
const roundList = (rows) => rows.map((row) => row.round).join(", ");
const unsettled = warmRounds.filter((row) => row.last > slack * row.measured);
if (unsettled.length) {
  console.log(`WARNING: in round(s) ${roundList(unsettled)} the warm-up's last second was over ${slack}x slower than ` +
              "the measured calls: the peer may not have settled (raise --warm), or the core was busy.");
}
const slowed = warmRounds.filter((row) => row.measured > slack * row.last);
if (slowed.length) {
  console.log(`WARNING: in round(s) ${roundList(slowed)} the measured calls were over ${slack}x slower than the ` +
              "warm-up's last second: the core was busy or the peer's JIT fell back while it was measured, " +
              "which raises our ratio in those rounds (see each key's lowest and highest round; rerun on a quiet core).");
}

benches.forEach((bench, b) => {
  console.log(`\n${bench}: µs per request (ours) and per call (peer); "x peer" is our speed over the peer's (min: lowest key), ` +
              "and below it the lowest and highest round's ratio of each key");
  console.log(header + cell("min"));
  console.log(keyRow("peer µs", (k) => median(peerMicros[k]), 0));
  for (const style of styles) {
    console.log(keyRow(`${allStyles[style]} µs`, (k) => median(ourMicros[b][style][k]), 0));
    const ratio = (k) => median(versusPeer[b][style][k]);
    console.log(keyRow(`${allStyles[style]} x peer`, ratio, 2) + cell(lowest(ratio).toFixed(2)));
    console.log(keyRow("  lowest round", (k) => Math.min(...versusPeer[b][style][k]), 2));
    console.log(keyRow("  highest round", (k) => Math.max(...versusPeer[b][style][k]), 2));
  }
});
benches.slice(1).forEach((bench, index) => {
  const b = index + 1;
  console.log(`\n${bench} over ${benches[0]}: speed-up (first's µs / this one's, same round; above 1 is faster)`);
  console.log(header + cell("min"));
  for (const style of styles) {
    const ratio = (k) => median(versusFirst[b][style][k]);
    console.log(keyRow(allStyles[style], ratio, 2) + cell(lowest(ratio).toFixed(2)));
  }
});
console.log(`\n${((Date.now() - startedAt) / 1e3).toFixed(0)} s in all`);

if (options.raw) {
  const byName = (table) => Object.fromEntries(styles.map((s) => [allStyles[s],
    Object.fromEntries(keys.map((k) => [allKeys[k], table[s][k]]))]));
  writeFileSync(options.raw, JSON.stringify({
    core, rounds, oursSeconds, peerSeconds, warmSeconds, warm: warmRounds,
    peerMicros: Object.fromEntries(keys.map((k) => [allKeys[k], peerMicros[k]])),
    benches: benches.map((bench, b) => ({ bench, ourMicros: byName(ourMicros[b]), versusPeer: byName(versusPeer[b]),
                                           versusFirst: byName(versusFirst[b]) })),
  }, null, 1));
}
