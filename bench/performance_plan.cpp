// Cost of compiling a performance plan at the row limit: 128 chord slots of 16-note voicings with
// 8 gesture pages and a 16-step pattern of 16-note hits (rhythm on and off), one phrase walk over
// the result, and one gesture preview.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/project_document.hpp"
#include "tonquill/performance/hit_expansion.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"

namespace {

using namespace tonquill;

// Times the plan compiler at its row limit, one walk of a compiled phrase, and one gesture
// preview. planDocument and sixteenNoteVoicings build a 128-slot document and matching voicings
// that compileRows turns into rows; walkPhrase compiles that plan once, untimed, and then walks it
// through visitRhythmicPhrase with a counting callback. renderPreview sends one slot's attack and
// order pages as JSON, built from the same eightPageAttack and orderPages the slots use, so the
// preview matches the slots' gesture.
constexpr std::size_t kSlots = 128;

AttackSpec eightPageAttack() {
    AttackSpec attack;
    attack.fullForm = true;
    attack.mode = "advanced";
    // Eight order kinds with a round robin of 8 give one kind per page.
    attack.orderKinds = {"up", "down", "custom", "up", "down", "custom", "up", "down"};
    attack.roundRobinLength = 8;
    attack.gate = "step";
    attack.dynamic = true;
    attack.velocityRange = {60, 140};
    return attack;
}

std::vector<AttackOrderPage> orderPages() {
    std::vector<AttackOrderPage> pages;
    // All eight pages share the custom order 5, 3, 11, 0, 7 and differ only in the second field,
    // 1000 to 1007.
    for (std::uint32_t p = 0; p < 8; ++p) pages.push_back({{5, 3, 11, 0, 7}, 1000 + p});
    return pages;
}

// Every sixteenth sounds bass, middle and top: 16 hits of all 16 voicing notes.
ProjectDocument planDocument() {
    ProjectDocument document = makeInitialProjectDocument();
    auto progression = std::make_shared<ProgressionSection>();
    for (std::size_t i = 0; i < kSlots; ++i) {
        DocumentSlot slot;
        slot.type = "chord";
        slot.chord.original = "C13";
        slot.attack = eightPageAttack();
        slot.attackOrders = orderPages();
        progression->slots.push_back(slot);
    }
    document.progression = std::move(progression);
    RhythmSection rhythm;
    rhythm.pattern = "custom";
    CustomRhythmPattern pattern{16, {}};
    for (std::int32_t offset = 0; offset < 16; ++offset) {
        // Three events per offset, 48 in all, each one step long at velocity 80.
        for (char const* part : {"bass", "middle", "top"}) pattern.events.push_back({offset, 1, part, 80});
    }
    rhythm.customPattern = pattern;
    rhythm.swing = {"swing16", 40};
    document.rhythm = std::make_shared<RhythmSection const>(std::move(rhythm));
    return document;
}

ResolvedVoicings sixteenNoteVoicings() {
    ResolvedVoicings voicings;
    for (std::size_t i = 0; i < kSlots; ++i) {
        std::vector<std::int32_t> notes;
        // Notes rise by 5 from 36 to 111, raised by 0, 1 or 2 by slot index mod 3, so neighbouring
        // slots differ.
        for (std::int32_t n = 0; n < 16; ++n) notes.push_back(36 + 5 * n + static_cast<std::int32_t>(i % 3));
        voicings.entries.push_back({notes, 0, std::nullopt, {}});
    }
    return voicings;
}

void compileRows(benchmark::State& state) {
    // Argument 1 compiles with rhythm, 0 without.
    bool const rhythm = state.range(0) != 0;
    ProjectDocument const document = planDocument();
    ResolvedVoicings const voicings = sixteenNoteVoicings();
    UserSettingsSection const settings{"fifths", true, true};
    PerformancePlanCompiler const compiler;
    for (auto _ : state) {
        ResolvedPerformancePlan plan = compiler.compileRows(document, settings, voicings, rhythm);
        benchmark::DoNotOptimize(plan.rows.data());
    }
    // Items are slots, so the item rate reads as rows compiled per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSlots));
    // plan_MB is 128 times sizeof(TriggerRow), a computed size rather than measured allocation.
    state.counters["plan_MB"] = static_cast<double>(kSlots * sizeof(TriggerRow)) / 1e6;
}
BENCHMARK(compileRows)->ArgName("rhythm")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Callback for visitRhythmicPhrase: context is the address of a size_t counter, raised once per
// note, and it returns true for every note.
bool countNote(void* context, PerformanceNoteSpan const&) noexcept {
    ++*static_cast<std::size_t*>(context);
    return true;
}

void walkPhrase(benchmark::State& state) {
    PerformancePlanCompiler const compiler;
    ResolvedPerformancePlan const plan =
        compiler.compileRows(planDocument(), {"fifths", true, true}, sixteenNoteVoicings(), true);
    std::size_t notes = 0;
    for (auto _ : state) {
        // Reset each iteration so the counter holds one walk's notes, used for both the notes
        // counter and the item rate.
        notes = 0;
        bool const ok = visitRhythmicPhrase(plan.rows.data(), plan.rows.size(), nullptr, false, false, nullptr, 0, -1,
                                            0, &notes, countNote, plan.phraseLengthBeats);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["notes"] = static_cast<double>(notes);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * notes));
}
BENCHMARK(walkPhrase)->Unit(benchmark::kMillisecond);

void renderPreview(benchmark::State& state) {
    nlohmann::json notes = nlohmann::json::array();
    for (int n = 0; n < 16; ++n) notes.push_back(36 + 5 * n);
    nlohmann::json const preview = {{"notes", notes},
                                    {"attack", documentAttackToJson(eightPageAttack())},
                                    {"attackOrders", documentAttackOrdersToJson(orderPages())},
                                    {"velocity", 96},
                                    {"hitOrdinal", 3}};
    PerformancePlanCompiler const compiler;
    // The preview JSON is built once; only renderPreview is timed.
    for (auto _ : state) benchmark::DoNotOptimize(compiler.renderPreview(preview));
}
BENCHMARK(renderPreview)->Unit(benchmark::kMicrosecond);

}  // namespace
