/*
 * Renders how one trigger of a stand-alone gesture sounds. renderPreview checks the JSON request
 * and builds a one-off TriggerRow and TriggerGesturePage from its notes and attack. It then passes
 * a single hit through visitPerformanceHit. The visitor appendPreviewEvent turns each resulting
 * note into a JSON event, reading the request's values from a PreviewContext. Every rejected
 * request or failed expansion throws std::runtime_error.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tonquill/document/attack.hpp"
#include "tonquill/document/attack_validation.hpp"
#include "tonquill/document/document_contract.hpp"
#include "tonquill/document/json_read.hpp"
#include "tonquill/document/json_shape.hpp"
#include "tonquill/performance/attack_layout.hpp"
#include "tonquill/performance/hit_expansion.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

// Shared between renderPreview and the visitor. events is the array being filled, requestVelocity
// divides each note's velocity, and gateStep and window decide whether a note reports its
// duration.
struct PreviewContext {
    json* events = nullptr;
    std::int32_t requestVelocity = 1;
    bool gateStep = false;
    double window = 0.0;
};

// The visitor type is noexcept, so any JSON allocation failure is caught here and turned into
// false.
bool appendPreviewEvent(void* context, PerformanceNoteSpan const& span) noexcept {
    auto& preview = *static_cast<PreviewContext*>(context);
    try {
        // offsetBeats is the note's strum delay inside the hit. velocityMultiplier relates the
        // note to the requested velocity, so 64 against 100 gives 0.64.
        json event = {
            {"pitch", span.pitch},
            {"offsetBeats", span.start - span.hitStart},
            {"velocity", span.velocity},
            {"velocityMultiplier", static_cast<double>(span.velocity) / static_cast<double>(preview.requestVelocity)},
        };
        // durationBeats appears only under step gating, and only for a note that ends before the
        // window. That is a note cut short by a later onset; notes running to the window end carry
        // no duration.
        if (preview.gateStep && span.end < preview.window - kBeatEpsilon) event["durationBeats"] = span.end - span.start;
        preview.events->push_back(std::move(event));
        return true;
    } catch (...) {
        return false;  // the expansion then fails as a whole
    }
}

// The JSON library may store a non-negative integer as signed or unsigned, so both are accepted
// and negative signed values are refused.
bool isNonNegativeInteger(json const& value) {
    return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

std::vector<std::int32_t> readPreviewNotes(json const& notes) {
    std::vector<std::int32_t> pitches;
    pitches.reserve(notes.size());
    for (json const& note : notes) pitches.push_back(readJsonInt32(note));
    return pitches;
}

// The quadratic duplicate search is bounded because the caller has already capped the list at
// kMaxTriggerNotes. Each pitch must be a MIDI note from 0 to 127 and may appear only once.
void checkPreviewNotes(std::vector<std::int32_t> const& notes) {
    for (std::size_t i = 0; i < notes.size(); ++i) {
        bool const repeated = std::find(notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(i), notes[i]) !=
                              notes.begin() + static_cast<std::ptrdiff_t>(i);
        if (notes[i] < 0 || notes[i] > 127 || repeated) {
            throw std::runtime_error("Performance preview notes are invalid");
        }
    }
}

}  // namespace

json PerformancePlanCompiler::renderPreview(json const& preview) const {
    // The request must carry exactly these five keys; any extra or missing key is refused.
    if (!jsonHasExactKeys(preview, {"notes", "attack", "attackOrders", "velocity", "hitOrdinal"}) ||
        !preview.at("notes").is_array() || !preview.at("attack").is_object() ||
        !preview.at("attackOrders").is_array() || !preview.at("velocity").is_number_integer() ||
        !isNonNegativeInteger(preview.at("hitOrdinal"))) {
        throw std::runtime_error("Performance preview request is invalid");
    }
    std::vector<std::int32_t> const notes = readPreviewNotes(preview.at("notes"));
    std::int32_t const velocity = readJsonInt32(preview.at("velocity"));
    std::uint64_t const hitOrdinal = preview.at("hitOrdinal").get<std::uint64_t>();
    // Emptiness and size are checked before checkPreviewNotes runs its per-note loop.
    if (notes.empty() || notes.size() > kMaxTriggerNotes || velocity < 1 || velocity > 127) {
        throw std::runtime_error("Performance preview values are invalid");
    }
    checkPreviewNotes(notes);

    json const& contract = projectDocumentContract();
    if (!isValidAttackSpec(preview.at("attack"), contract) ||
        !isValidAttackOrderPages(preview.at("attackOrders"), contract)) {
        throw std::runtime_error("Performance preview Gesture is invalid");
    }
    AttackSpec const attack = documentAttackFromJson(preview.at("attack"));
    std::vector<AttackOrderPage> const orders = documentAttackOrdersFromJson(preview.at("attackOrders"));

    // Only advanced mode uses roundRobinLength; every other mode has a single page.
    bool const advanced = attack.mode == "advanced";
    std::uint64_t pageCount = 1;
    if (advanced) {
        if (attack.roundRobinLength < 1 || attack.roundRobinLength > kMaxTriggerPages) {
            throw std::runtime_error("Performance preview page count is invalid");
        }
        pageCount = attack.roundRobinLength;
    }
    // The hit ordinal picks the page round-robin: ordinal 5 with 3 pages gives page 2.
    AttackPageLayout const layout = resolveAttackPageLayout(notes, notes, attack, orders, hitOrdinal % pageCount);

    TriggerRow row;
    // Step gating applies only in advanced mode.
    row.gateStep = advanced && attack.gate == "step" ? 1 : 0;
    row.timing = resolveRowTimingCurve(attack);
    row.velocity = static_cast<std::uint8_t>(velocity);
    TriggerGesturePage page;
    buildTriggerGesturePage(page, notes, layout);

    // Every note gets at least one beat after its onset.
    double const spread = resolvePerformanceTimingSpread(row, velocity);
    // The window is at least one beat and grows so the latest strum onset still gets a full beat.
    // For example, spread 0.5 with a multiplier of 3 gives 2.5. Every duration equals the window,
    // so no note is cut before the window ends unless step gating cuts it.
    double window = 1.0;
    for (std::size_t i = 0; i < notes.size(); ++i) window = std::max(window, 1.0 + spread * page.offsetMultiplier[i]);
    std::vector<double> const durations(notes.size(), window);
    std::vector<double> const velocityScales(notes.size(), 1.0);

    json events = json::array();
    // The hit runs from beat 0 to the window end at slot index 0, so event offsets equal note
    // starts.
    PreviewContext context{&events, velocity, row.gateStep == 1, window};
    PerformanceHitSpec const spec{&row,           &page,    page.pitch.data(), durations.data(), velocityScales.data(),
                                  notes.size(),   velocity, 0.0,               window,           hitOrdinal,
                                  0};
    bool emitted = false;
    // A preview in which no note sounded is also treated as a failure.
    if (!visitPerformanceHit(spec, &context, appendPreviewEvent, emitted) || !emitted) {
        throw std::runtime_error("Performance preview expansion failed");
    }
    return json{{"events", std::move(events)}};
}

}  // namespace tonquill
