// Side by side, one pinned core: the voicing bench's BM_SixteenCold (every style) and tonal's
// Voicing.sequence on the same 16 chords, key by key, in interleaved pairs. Prints per style and
// key the median ratio of our requests per second to the peer's calls per second.
// Not part of the build or CI. Usage (from the repository root, after `npm ci` in bench/peer):
//   node bench/peer/side_by_side.mjs [build/bench/voicing_bench[,other/voicing_bench ...]] [pairs=5] [core=2] [cpu|wall]
// Times are CPU time by default (both sides: a busy machine then shifts them less); `wall` takes
// the clock instead.
// With several bench programs (say a build before and after a change) each gets its own table,
// every one interleaved with the same peer runs.
import { spawnSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const benches = (process.argv[2] ?? "build/bench/voicing_bench").split(",");
const pairs = Number(process.argv[3] ?? 5);
const core = String(process.argv[4] ?? 2);
const clock = process.argv[5] ?? "cpu";
const styles = ["closed", "shell", "anthem", "split", "guide-color", "kenny-barron"];
const keys = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"];

function run(command, args) {
  const result = spawnSync("taskset", ["-c", core, command, ...args], { encoding: "utf8", maxBuffer: 1 << 26 });
  if (result.status !== 0) throw new Error(`${command} failed: ${result.stderr}`);
  return result.stdout;
}

// Microseconds per request of each style in one key.
function ours(bench, key) {
  const out = run(bench, [`--benchmark_filter=BM_SixteenCold/style:[0-9]+/key:${key}$`, "--benchmark_format=json",
                          "--benchmark_min_time=0.3"]);
  const times = {};
  for (const b of JSON.parse(out).benchmarks) {
    const style = Number(/style:(\d+)/.exec(b.name)[1]);
    times[style] = (clock === "wall" ? b.real_time : b.cpu_time) * { ns: 1e-3, us: 1, ms: 1e3 }[b.time_unit];
  }
  return times;
}

function peer(key) {
  const out = run(process.execPath, [join(here, "peer_sequence.mjs"), String(key), "1"]);
  const [, wall, cpu] = /calls_per_second ([\d.]+) ([\d.]+)/.exec(out);
  return Number(clock === "wall" ? wall : cpu);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const table = () => styles.map(() => keys.map(() => []));
const ratios = benches.map(table);
const ourMicros = benches.map(table);
const peerMicros = keys.map(() => []);
for (let pair = 0; pair < pairs; ++pair) {
  for (let key = 0; key < keys.length; ++key) {
    // Each side takes its turn first, so none always follows another.
    const sides = [...benches.keys(), -1];
    const shift = (pair + key) % sides.length;
    const turn = [...sides.slice(shift), ...sides.slice(0, shift)];
    const times = [];
    let calls = 0;
    for (const side of turn) {
      if (side < 0) calls = peer(key);
      else times[side] = ours(benches[side], key);
    }
    peerMicros[key].push(1e6 / calls);
    benches.forEach((_, b) => {
      for (let style = 0; style < styles.length; ++style) {
        ourMicros[b][style][key].push(times[b][style]);
        ratios[b][style][key].push(1e6 / times[b][style] / calls);
      }
    });
  }
  process.stderr.write(`pair ${pair + 1} of ${pairs} done\n`);
}

const cell = (text, width) => String(text).padStart(width);
const header = cell("", 13) + keys.map((k) => cell(k, 7)).join("");
console.log(`Median of ${pairs} interleaved pairs on core ${core}, ${clock} time; peer: tonal Voicing.sequence (all dictionary, default range, topNoteDiff)`);
console.log("\npeer microseconds per call");
console.log(header);
console.log(cell("peer", 13) + keys.map((_, key) => cell(median(peerMicros[key]).toFixed(0), 7)).join(""));
benches.forEach((bench, b) => {
  console.log(`\n${bench}: ratio (our requests/s / peer calls/s)`);
  console.log(header);
  for (let style = 0; style < styles.length; ++style) {
    console.log(cell(styles[style], 13) + keys.map((_, key) => cell(median(ratios[b][style][key]).toFixed(2), 7)).join(""));
  }
  console.log(`${bench}: microseconds per request`);
  console.log(header);
  for (let style = 0; style < styles.length; ++style) {
    console.log(cell(styles[style], 13) + keys.map((_, key) => cell(median(ourMicros[b][style][key]).toFixed(0), 7)).join(""));
  }
});
