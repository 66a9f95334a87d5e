// tonal's Voicing.sequence on the voicing bench's 16-chord progression in one key: prints the
// calls per second over about `seconds` after a warm-up, by the clock and by the process's CPU time
// (its JIT and collector threads included), as "calls_per_second <wall> <cpu>".
// Usage: node peer_sequence.mjs <key index 0..11> [seconds]
import { Voicing, VoicingDictionary, VoiceLeading } from "tonal";

const roots = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"];
// The same chords as bench/voicing_keys.cpp's kSixteen: semitones above the tonic and quality.
const sixteen = [[0, "maj7"], [9, "m7"], [2, "m7"], [7, "7"], [4, "m7"], [9, "7"], [2, "m7"], [7, "7"],
                 [0, "7"], [5, "maj7"], [5, "m6"], [10, "7"], [4, "m7b5"], [9, "7"], [2, "m7"], [7, "7"]];

const key = Number(process.argv[2] ?? 0);
const seconds = Number(process.argv[3] ?? 1);
const chords = sixteen.map(([degree, quality]) => roots[(key + degree) % 12] + quality);
const call = () => Voicing.sequence(chords, undefined, VoicingDictionary.all, VoiceLeading.topNoteDiff);

const voiced = call();
if (voiced.length !== chords.length || voiced.some((v) => v.length === 0)) {
  console.error("the peer voiced only part of", chords.join(" "), JSON.stringify(voiced));
}
for (let warm = Date.now(); Date.now() - warm < 300;) call();
let calls = 0;
const cpuStart = process.cpuUsage();
const start = process.hrtime.bigint();
let elapsed = 0;
while (elapsed < seconds) {
  for (let k = 0; k < 50; ++k) call();
  calls += 50;
  elapsed = Number(process.hrtime.bigint() - start) / 1e9;
}
const cpu = process.cpuUsage(cpuStart);
const cpuSeconds = (cpu.user + cpu.system) / 1e6;
console.log(`calls_per_second ${(calls / elapsed).toFixed(1)} ${(calls / cpuSeconds).toFixed(1)}`);
