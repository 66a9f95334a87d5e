// Document session timings: restores, performance-only edits, chord edits with voice leading,
// and the memory of a long unsettled edit run.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/session/document_session.hpp"

namespace tonquill {
namespace {

// Times a DocumentSession through restores, performance-only edits and chord edits on generated
// seventh-chord documents of 8, 32 or 128 slots, plus the peak memory of a long edit run.
// seventhChordDocument builds a document from a DocumentShape and returns it as JSON, restoreBench
// restores it into a fresh session, and EditRun keeps one restored session whose compiler is a
// CountingCompiler so edit benchmarks can report how often voicings were resolved. All calls share
// these settings.
UserSettingsSection const kSettings{"fifths", true, true};

// Forwards both calls to a real PerformancePlanCompiler; only resolveVoicings is counted,
// compileRows passes through uncounted.
class CountingCompiler final : public RevisionCompiler {
public:
    ResolvedVoicings resolveVoicings(ProjectDocument const& d, UserSettingsSection const& s,
                                     VoicerPortSessionState* state) override {
        ++voicingCalls;
        return m_compiler.resolveVoicings(d, s, state);
    }
    ResolvedPerformancePlan compileRows(ProjectDocument const& d, UserSettingsSection const& s,
                                        ResolvedVoicings const& v, bool rhythm) override {
        return m_compiler.compileRows(d, s, v, rhythm);
    }
    std::atomic<long> voicingCalls{0};

private:
    PerformancePlanCompiler m_compiler;
};

struct DocumentShape {
    std::string style = "closed";
    bool autoVoiceLeading = false;
    bool rhythmAndPages = false;  // a 16-step rhythm and 8-page advanced attacks
};

nlohmann::json seventhChordDocument(int slots, DocumentShape const& shape) {
    // Eight-chord cycle; slot i takes entry i mod 8, so slot 8 repeats Cmaj7.
    static char const* const kChords[] = {"Cmaj7", "Am7", "Dm7", "G7", "Em7", "A7", "Dm7", "G7"};
    ProjectDocument document = makeInitialProjectDocument();
    auto progression = std::make_shared<ProgressionSection>();
    for (int i = 0; i < slots; ++i) {
        DocumentSlot slot;
        slot.type = "chord";
        slot.chord.original = kChords[i % 8];
        slot.lockState = "none";
        slot.voicingStyle = shape.style;
        // The first slot is never auto-voiced, even when auto voice leading is on.
        slot.isAutoVoiced = shape.autoVoiceLeading && i > 0;
        // Every shape gets eight empty order pages per slot.
        slot.attackOrders.assign(8, AttackOrderPage{});
        if (shape.rhythmAndPages) {
            slot.attack.fullForm = true;
            slot.attack.mode = "advanced";
            slot.attack.orderKinds.assign(8, "up");
            slot.attack.roundRobinLength = 8;
            slot.attack.spread = "1/16";
        }
        // The input text is the chord symbols joined by single spaces, in slot order.
        progression->input += (i ? " " : "") + slot.chord.original;
        progression->slots.push_back(std::move(slot));
    }
    document.progression = std::move(progression);
    // Copies the initial voicing section before changing style and auto voice leading, so the
    // shared original is left as it was.
    auto voicing = std::make_shared<VoicingSection>(*document.voicing);
    voicing->defaultStyle = shape.style;
    voicing->autoVoiceLeading = shape.autoVoiceLeading;
    document.voicing = std::move(voicing);
    if (shape.rhythmAndPages) {
        RhythmSection rhythm;
        rhythm.pattern = "custom";
        CustomRhythmPattern pattern{16, {}};
        for (std::int32_t step = 0; step < 16; ++step) {
            // Three events per step, 48 in all, at velocity 90.
            for (char const* part : {"bass", "middle", "top"}) pattern.events.push_back({step, 1, part, 90});
        }
        rhythm.customPattern = std::move(pattern);
        document.rhythm = std::make_shared<RhythmSection const>(std::move(rhythm));
    }
    return projectDocumentToJson(document);
}

void restoreBench(benchmark::State& state, DocumentShape const& shape) {
    auto const json = seventhChordDocument(static_cast<int>(state.range(0)), shape);
    for (auto _ : state) {
        // A fresh session per iteration, created outside the timing, so every restore starts from
        // an empty session.
        state.PauseTiming();
        auto session = std::make_unique<DocumentSession>();
        state.ResumeTiming();
        auto result = session->restoreProjectSnapshot(json, kSettings, "restore");
        if (!result.ok()) state.SkipWithError(result.message.c_str());
        benchmark::DoNotOptimize(result);
    }
}

void BM_RestoreClosed(benchmark::State& state) { restoreBench(state, {"closed", false, false}); }
void BM_RestoreAnthemAutoVoiceLeading(benchmark::State& state) { restoreBench(state, {"anthem", true, false}); }
BENCHMARK(BM_RestoreClosed)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreAnthemAutoVoiceLeading)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

struct EditRun {
    std::shared_ptr<CountingCompiler> compiler = std::make_shared<CountingCompiler>();
    // Declared after the compiler, so the shared pointer already exists when the session is built
    // with it.
    DocumentSession session{compiler};
    long transaction = 0;

    EditRun(int slots, DocumentShape const& shape) {
        session.restoreProjectSnapshot(seventhChordDocument(slots, shape), kSettings, "restore");
        // Zeroed after the restore so the count covers only the edits.
        compiler->voicingCalls = 0;
    }
    DocumentMutationResult edit(SlotEdit const& e) {
        // Each edit is based on the current revision and gets a new transaction id t1, t2, ….
        return session.applySlotEdits({e}, nullptr, nullptr, nullptr, kSettings, session.current()->revision,
                                      "t" + std::to_string(++transaction));
    }
};

void performanceEditBench(benchmark::State& state, bool velocity) {
    int const slots = static_cast<int>(state.range(0));
    EditRun run(slots, {"closed", false, true});
    // Edits target the slot at index slots/2, s4 for 8 slots.
    std::string const id = "s" + std::to_string(slots / 2);
    int i = 0;
    for (auto _ : state) {
        ++i;
        // Velocity cycles 61 up to 99 then 60, and duration alternates 2.0 and 3.0, so every edit
        // changes the stored value.
        SlotEdit const e = velocity ? SlotEdit{SetSlotVelocityEdit{{id}, 60 + i % 40}}
                                    : SlotEdit{SetSlotDurationEdit{{id}, i % 2 ? 2.0 : 3.0}};
        auto result = run.edit(e);
        if (!result.ok()) state.SkipWithError(result.message.c_str());
    }
    // voicer_calls shows whether these performance-only edits resolved voicings again.
    state.counters["voicer_calls"] = static_cast<double>(run.compiler->voicingCalls.load());
}

void BM_VelocityEdit(benchmark::State& state) { performanceEditBench(state, true); }
void BM_DurationEdit(benchmark::State& state) { performanceEditBench(state, false); }
BENCHMARK(BM_VelocityEdit)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DurationEdit)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

void chordEditBench(benchmark::State& state, bool last) {
    int const slots = static_cast<int>(state.range(0));
    EditRun run(slots, {"closed", true, false});
    std::string const id = "s" + std::to_string(last ? slots - 1 : 0);
    // 48 different chords in turn, so the solver's memory cannot simply replay two states.
    static char const* const kRoots[] = {"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    static char const* const kQualities[] = {"maj7", "m7", "7", "m7b5"};
    int i = 0;
    for (auto _ : state) {
        ++i;
        // The root steps five places round the 12 roots and the quality changes every 12 edits: i
        // = 1 gives Fmaj7, i = 12 gives Cm7, and the cycle repeats after 48.
        std::string const symbol = std::string(kRoots[(i * 5) % 12]) + kQualities[(i / 12) % 4];
        auto result = run.edit(SetSlotChordEdit{id, symbol});
        if (!result.ok()) state.SkipWithError(result.message.c_str());
    }
}

void BM_ChordEditLastAutoVoiceLeading(benchmark::State& state) { chordEditBench(state, true); }
void BM_ChordEditFirstAutoVoiceLeading(benchmark::State& state) { chordEditBench(state, false); }
BENCHMARK(BM_ChordEditLastAutoVoiceLeading)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChordEditFirstAutoVoiceLeading)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

// 1,000 edits that each compile a new 128-row plan, never committed; run it alone for the RSS.
void BM_ThousandUncommittedEdits(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh 128-slot session per iteration; Iterations(1) makes that exactly one.
        EditRun run(128, {"closed", false, true});
        for (int i = 0; i < 1000; ++i) {
            auto result = run.edit(SetSlotVelocityEdit{{"s5"}, 60 + i % 40});
            if (!result.ok()) state.SkipWithError(result.message.c_str());
        }
    }
    // ru_maxrss is the process's peak so far, in kilobytes on Linux, hence the division by 1024;
    // it counts everything the process did before, so the figure is only meaningful when this
    // benchmark runs alone.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ThousandUncommittedEdits)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tonquill
