// Builders for the performance tests: documents with chosen slots and rhythm, advanced attacks,
// voicings given directly, and a visitor that collects note spans.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tonquill/document/project_document.hpp"
#include "tonquill/document/user_settings_section.hpp"
#include "tonquill/performance/performance_hit.hpp"
#include "tonquill/performance/resolved_voicings.hpp"

namespace tonquill::testing {

inline DocumentSlot chordSlot(std::string symbol, double duration = 4.0) {
    DocumentSlot slot;
    slot.type = "chord";
    slot.chord.original = std::move(symbol);
    slot.duration = duration;
    slot.attackOrders.assign(8, AttackOrderPage{});
    return slot;
}

inline DocumentSlot restSlot(double duration = 4.0) {
    DocumentSlot slot;
    slot.type = "rest";
    slot.isRest = true;
    slot.duration = duration;
    return slot;
}

// An advanced attack with every page "up", a fixed 1/16 spread and plain curves.
inline AttackSpec advancedAttack(std::uint64_t pages = 1) {
    AttackSpec attack;
    attack.fullForm = true;
    attack.mode = "advanced";
    attack.orderKinds.assign(8, "up");
    attack.roundRobinLength = pages;
    attack.spread = "1/16";
    return attack;
}

inline ProjectDocument documentWith(std::vector<DocumentSlot> slots, RhythmSection rhythm = {},
                                    std::string input = "") {
    ProjectDocument document = makeInitialProjectDocument();
    auto progression = std::make_shared<ProgressionSection>();
    progression->input = std::move(input);
    progression->slots = std::move(slots);
    document.progression = std::move(progression);
    document.rhythm = std::make_shared<RhythmSection const>(std::move(rhythm));
    return document;
}

inline RhythmSection customRhythm(std::int32_t lengthSteps, std::vector<RhythmEvent> events) {
    RhythmSection rhythm;
    rhythm.pattern = "custom";
    rhythm.customPattern = CustomRhythmPattern{lengthSteps, std::move(events)};
    return rhythm;
}

inline ResolvedVoicings voicingsOf(std::vector<std::vector<std::int32_t>> const& notes) {
    ResolvedVoicings voicings;
    for (auto const& chord : notes) voicings.entries.push_back({chord, 0, std::nullopt, {}});
    return voicings;
}

inline UserSettingsSection defaultSettings() { return {"fifths", true, true}; }

// Collects every visited span; refuses once `limit` spans are held.
struct SpanCollector {
    std::vector<PerformanceNoteSpan> spans;
    std::size_t limit = 1 << 20;

    static bool visit(void* context, PerformanceNoteSpan const& span) noexcept {
        auto& self = *static_cast<SpanCollector*>(context);
        if (self.spans.size() >= self.limit) return false;
        self.spans.push_back(span);
        return true;
    }
};

// The message of the std::runtime_error a call throws, or "ok".
template <typename Call>
std::string messageOf(Call&& call) {
    try {
        call();
        return "ok";
    } catch (std::runtime_error const& e) {
        return e.what();
    }
}

}  // namespace tonquill::testing
