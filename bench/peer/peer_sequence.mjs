// tonal's Voicing.sequence on the voicing bench's 16-chord progression, as a long-lived worker:
// it first warms the peer for `--warm` seconds of its own CPU time, cycling through the 12 keys,
// and prints one JSON line with the warm-up's calls per 250 ms window; then for every line
// "measure <key index 0..11> <seconds>" on stdin it calls the peer in that key for that much CPU
// time and prints one JSON line {key, calls, cpu, wall} (seconds; CPU counts the JIT and collector
// threads too). The warm-up lives in the process that is measured because V8 needs about 2 s to
// settle on this call: a fresh process runs it many times slower at first.
// Usage: node peer_sequence.mjs [--warm=3]     (then, say: echo "measure 5 1" on its stdin)
import { createInterface } from "node:readline";
import { Voicing, VoicingDictionary, VoiceLeading } from "tonal";

const roots = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"];
// The same chords as bench/voicing_keys.cpp's kSixteen: semitones above the tonic and quality.
const sixteen = [[0, "maj7"], [9, "m7"], [2, "m7"], [7, "7"], [4, "m7"], [9, "7"], [2, "m7"], [7, "7"],
                 [0, "7"], [5, "maj7"], [5, "m6"], [10, "7"], [4, "m7b5"], [9, "7"], [2, "m7"], [7, "7"]];
const chordsIn = roots.map((_, key) => sixteen.map(([degree, quality]) => roots[(key + degree) % 12] + quality));
const call = (key) => Voicing.sequence(chordsIn[key], undefined, VoicingDictionary.all, VoiceLeading.topNoteDiff);

const warmArg = process.argv.find((arg) => arg.startsWith("--warm="));
const warmSeconds = Number(warmArg ? warmArg.slice("--warm=".length) : 3);
const windowSeconds = 0.25;

const cpuSince = (start) => {
  const used = process.cpuUsage(start);
  return (used.user + used.system) / 1e6;
};

// The peer must voice every chord, or its time means nothing.
for (let key = 0; key < roots.length; ++key) {
  const voiced = call(key);
  if (voiced.length !== sixteen.length || voiced.some((notes) => notes.length === 0)) {
    console.error("the peer voiced only part of", chordsIn[key].join(" "), JSON.stringify(voiced));
    process.exit(1);
  }
}

// Calls per CPU window, so that the driver can show that the last second had settled.
const windows = [];
const warmStart = process.cpuUsage();
for (let key = 0, calls = 0, used = 0; used < warmSeconds; key = (key + 1) % roots.length) {
  call(key);
  ++calls;
  used = cpuSince(warmStart);
  while (used >= (windows.length + 1) * windowSeconds) {
    windows.push(calls);
    calls = 0;
  }
}
console.log(JSON.stringify({ warm: { seconds: cpuSince(warmStart), windowSeconds, windows } }));

const lines = createInterface({ input: process.stdin });
lines.on("line", (line) => {
  const [command, keyText, secondsText] = line.trim().split(/\s+/);
  if (command !== "measure") return;
  const key = Number(keyText);
  const seconds = Number(secondsText);
  if (!(key >= 0 && key < roots.length && Number.isInteger(key)) || !(seconds > 0)) {
    console.log(JSON.stringify({ error: `bad command: ${line}` }));
    return;
  }
  const cpuStart = process.cpuUsage();
  const wallStart = process.hrtime.bigint();
  let calls = 0;
  do {
    call(key);
    ++calls;
  } while (cpuSince(cpuStart) < seconds);
  const cpu = cpuSince(cpuStart);
  const wall = Number(process.hrtime.bigint() - wallStart) / 1e9;
  console.log(JSON.stringify({ key, calls, cpu, wall }));
});
