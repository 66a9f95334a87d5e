// Voicer-port solves of seventh and ninth chord progressions in every style, set up the way
// automatic voice leading does it: the first chord is the anchor, voiced by its style and fixed.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/progression/voice_lead_style_profile.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/search/voicer_port.hpp"
#include "tonquill/voicing/voicing.hpp"

namespace {

using namespace tonquill;

char const* const kChordCycle[] = {"Dm9",   "G13",   "Cmaj9", "A7b9", "Dm7",   "G7",  "Em7",   "A7",
                                   "Fmaj7", "Bb9",   "Ebmaj7", "Ab7", "Dbmaj9", "Gb7", "Bm7b5", "E7b9"};
// Each edit alternates between the chord of the cycle and this one.
char const* const kEditedFirst = "Ebm9";
char const* const kEditedLast = "F#m7";

VoicingStyle styleOf(std::int64_t index) { return static_cast<VoicingStyle>(index); }

// One segment as voice leading hands it to the solver.
struct Segment {
    std::vector<Chord> chords;
    VoicerPortOptions options;
    FixedVoicings fixed;
};

Segment makeSegment(std::vector<Chord> chords, VoicingStyle style) {
    Segment segment;
    auto const anchor = Voicing::canonicalForAutoVoiceLeading(chords.front(), style, {}).toMidi();
    segment.options = voiceLeadSegmentOptions(anchor, chords, style, true);
    segment.fixed.resize(chords.size());
    segment.fixed.front() = anchor;
    segment.chords = std::move(chords);
    return segment;
}

std::vector<Chord> progression(std::size_t length) {
    std::vector<Chord> chords;
    for (std::size_t i = 0; i < length; ++i) chords.push_back(*Chord::parse(kChordCycle[i % std::size(kChordCycle)]));
    return chords;
}

void reportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxrss_kb"] = static_cast<double>(usage.ru_maxrss);
}

void label(benchmark::State& state) {
    state.SetLabel(std::string(voicingStyleId(styleOf(state.range(1)))));
}

// A fresh session (empty caches) every time: the first solve of a document.
void BM_VoicerPortCold(benchmark::State& state) {
    auto const segment = makeSegment(progression(static_cast<std::size_t>(state.range(0))), styleOf(state.range(1)));
    for (auto _ : state) {
        VoicerPortSessionState session;
        benchmark::DoNotOptimize(voiceWithVoicerPort(segment.chords, segment.options, segment.fixed, &session));
    }
    label(state);
    reportPeakMemory(state);
}

// The same segment again with the session of the previous solve: every chord is reused.
void BM_VoicerPortIdenticalResolve(benchmark::State& state) {
    auto const segment = makeSegment(progression(static_cast<std::size_t>(state.range(0))), styleOf(state.range(1)));
    VoicerPortSessionState session;
    voiceWithVoicerPort(segment.chords, segment.options, segment.fixed, &session);
    for (auto _ : state) {
        benchmark::DoNotOptimize(voiceWithVoicerPort(segment.chords, segment.options, segment.fixed, &session));
    }
    label(state);
    reportPeakMemory(state);
}

// Alternates one chord between two values and re-solves with the same session each time.
void runAlternatingEdit(benchmark::State& state, bool editFirst) {
    auto const length = static_cast<std::size_t>(state.range(0));
    auto chords = progression(length);
    std::vector<Segment> variants;
    variants.push_back(makeSegment(chords, styleOf(state.range(1))));
    if (editFirst) {
        chords.front() = *Chord::parse(kEditedFirst);
    } else {
        chords.back() = *Chord::parse(kEditedLast);
    }
    variants.push_back(makeSegment(chords, styleOf(state.range(1))));
    VoicerPortSessionState session;
    voiceWithVoicerPort(variants[0].chords, variants[0].options, variants[0].fixed, &session);
    std::size_t turn = 1;
    for (auto _ : state) {
        auto const& segment = variants[turn];
        benchmark::DoNotOptimize(voiceWithVoicerPort(segment.chords, segment.options, segment.fixed, &session));
        turn ^= 1;
    }
    label(state);
    reportPeakMemory(state);
}

// Editing the last chord: each solve reuses every chord but the last.
void BM_VoicerPortLastEdited(benchmark::State& state) { runAlternatingEdit(state, false); }

// Editing the first chord (the anchor, so the options change too): nothing is reused, but the
// session's caches are warm.
void BM_VoicerPortFirstEdited(benchmark::State& state) { runAlternatingEdit(state, true); }

void styleAndLength(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"chords", "style"})->ArgsProduct({{4, 16, 64}, {0, 1, 2, 3, 4, 5}});
    bench->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_VoicerPortCold)->Apply(styleAndLength);
BENCHMARK(BM_VoicerPortIdenticalResolve)->Apply(styleAndLength);
BENCHMARK(BM_VoicerPortLastEdited)->Apply(styleAndLength);
BENCHMARK(BM_VoicerPortFirstEdited)->Apply(styleAndLength);

}  // namespace
