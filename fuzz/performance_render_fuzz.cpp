// Fuzzes the performance path with arbitrary documents: read, voice (without automatic voice
// leading, so each run stays fast), compile rows, render the phrase under every bass disposition
// and a duration preview, lower it and play every row. Rendered notes must be sorted and in range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/project_document.hpp"
#include "tonquill/performance/clip_fingerprint.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/performance/rendered_phrase.hpp"
#include "tonquill/performance/trigger_program.hpp"
#include "tonquill/performance/trigger_program_player.hpp"

namespace {

using namespace tonquill;

// Aborts unless every note has a pitch in 0..127, a velocity in 1..127, a finite start and a
// duration above zero, and each start is no earlier than the previous one. The !(> 0.0) form also
// rejects NaN durations. The fingerprint runs only on notes that passed.
void checkNotes(std::vector<RenderedPerformanceNote> const& notes) {
    for (std::size_t i = 0; i < notes.size(); ++i) {
        auto const& note = notes[i];
        if (note.pitch < 0 || note.pitch > 127 || note.velocity < 1 || note.velocity > 127) std::abort();
        if (!std::isfinite(note.startBeats) || !(note.durationBeats > 0.0)) std::abort();
        // The 0.0001-beat tolerance lets rounding in computed onsets pass: a previous start of
        // 2.00005 before 2.0 is accepted, while 2.0002 before 2.0 aborts.
        if (i > 0 && notes[i - 1].startBeats > note.startBeats + 0.0001) std::abort();
    }
    (void)clipContentFingerprint(notes);
}

void play(TriggerProgram const& program) {
    // The player and the 4096-entry event buffer are built once per process and reused for every
    // input; stop() at the end of each play call ends the last row started.
    static auto player = std::make_unique<TriggerProgramPlayer>();
    static std::vector<TriggerBeatEvent> events(4096);
    std::size_t count = 0;
    // Rows whose chord is 0 are skipped. The third argument, 64 + row % 64, stays within 64..127,
    // so row 70 gives 70.
    for (std::size_t row = 0; row < kMaxTriggerRows; ++row) {
        if (program.rows[row].chord == 0) continue;
        int const status = player->start(program, row, 64 + static_cast<int>(row % 64), row + 1, events.data(),
                                         events.size(), count);
        // Only rows that actually started are rendered.
        if (status != kTriggerStartStarted) continue;
        double const length = player->phraseLengthBeats();
        if (length > 0.0) {
            player->render(0.0, length, events.data(), events.size(), count);
            // The second window overlaps the first and runs past the end: a 4-beat phrase renders
            // 0..4 and then 2..10.
            player->render(length * 0.5, length * 2.5, events.data(), events.size(), count);
        }
        // However many events a row produced, the count must never exceed the buffer's capacity.
        if (count > events.size()) std::abort();
    }
    player->stop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // Inputs over 16384 bytes are skipped.
    if (size > 16384) return 0;
    // Passing false as the last argument makes the parser return a discarded value on bad syntax
    // instead of throwing.
    nlohmann::json const input = nlohmann::json::parse(data, data + size, nullptr, false);
    if (input.is_discarded()) return 0;
    PerformancePlanCompiler const compiler;
    // The parity of the input size chooses sharps or flats, so both spellings get exercised.
    UserSettingsSection const settings{size % 2 ? "sharps" : "flats", true, true};
    try {
        ProjectDocument document = projectDocumentFromJson(input);
        if (!document.voicing || !document.progression) return 0;
        // The voicing section is copied into a new object before auto voice leading is turned off,
        // so the parsed section is not edited in place.
        auto voicing = std::make_shared<VoicingSection>(*document.voicing);
        voicing->autoVoiceLeading = false;
        document.voicing = voicing;

        ResolvedVoicings const voicings = compiler.resolveVoicings(document, settings, nullptr);
        ResolvedPerformancePlan const plan = compiler.compileRows(document, settings, voicings, true);
        // Each disposition has its own try, so a failure under one still lets the others render.
        for (auto const disposition : {BassDisposition::none, BassDisposition::duplicate, BassDisposition::migrate}) {
            try {
                RenderedPerformancePhrase const phrase = compiler.renderPhrase(document, settings, plan, disposition);
                checkNotes(phrase.mainNotes);
                checkNotes(phrase.bassNotes);
            } catch (std::runtime_error const&) {
            }
        }
        try {
            std::vector<double> durations;
            // Each preview duration is derived from its slot's duration: 2 beats gives 1.25, and 0
            // gives 0.25.
            for (auto const& slot : document.progression->slots) durations.push_back(slot.duration * 0.5 + 0.25);
            RenderedPerformancePhrase const preview =
                compiler.renderPhrasePreview(document, settings, plan, durations, BassDisposition::migrate);
            checkNotes(preview.mainNotes);
            checkNotes(preview.bassNotes);
        } catch (std::runtime_error const&) {
        }
        // The lowered program is played twice: once as lowered, then again after
        // stripTriggerRhythm has changed it in place.
        LoweredTriggerProgram lowered = compiler.lowerTriggerProgram(plan, 1);
        play(*lowered.program);
        stripTriggerRhythm(*lowered.program);
        play(*lowered.program);
    } catch (std::runtime_error const&) {
        // the fixed-message failures of reading, voicing, compiling and rendering
    } catch (nlohmann::json::exception const&) {
        // the JSON library's errors for missing or mistyped members
    }
    return 0;
}
