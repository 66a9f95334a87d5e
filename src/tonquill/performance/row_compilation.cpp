/*
 * Turns a document's progression and resolved voicings into one trigger row per slot. A rest row
 * keeps only its duration. A chord row gets the slot velocity, gesture pages from the attack, a
 * timing curve and a rhythm cycle length, plus rhythm steps when rhythm is enabled and the pattern
 * has events. Voicing entries are consumed in slot order, one per chord slot, and one hit-group
 * buffer is reused across all rows. Every limit breach or count mismatch throws
 * std::runtime_error.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tonquill/document/rhythm_pattern.hpp"
#include "tonquill/performance/attack_layout.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/performance/rhythm_hit_group.hpp"

namespace tonquill {

namespace {

using Notes = std::vector<std::int32_t>;

// The "none" pattern keeps the default 16 steps, so its row still gets a 4-beat cycle but no
// events.
struct ResolvedPattern {
    std::vector<RhythmEvent> const* events = nullptr;  // null for "none"
    std::int32_t lengthSteps = 16;
};

// "custom" requires the document's custom pattern. Any other id is looked up among the presets,
// and an unknown id throws.
ResolvedPattern resolvePattern(RhythmSection const& rhythm) {
    if (rhythm.pattern == "none") return {};
    if (rhythm.pattern == "custom") {
        if (!rhythm.customPattern) throw std::runtime_error("Custom rhythm pattern is missing");
        return {&rhythm.customPattern->events, rhythm.customPattern->lengthSteps};
    }
    for (RhythmPattern const& pattern : rhythmPatterns()) {
        if (pattern.id == rhythm.pattern) return {&pattern.events, pattern.lengthSteps};
    }
    throw std::runtime_error("Trigger rhythm preset could not be resolved");
}

// The voicing notes a rhythm part plays, ascending: the lowest, the highest (two notes or
// more) or everything between them (three notes or more).
struct PartNotes {
    std::int32_t const* first = nullptr;
    std::size_t count = 0;
};

// Example: ascending {48, 55, 60, 64} gives bass {48}, top {64} and middle {55, 60}. A part the
// voicing is too small for yields a count of zero and is skipped later; an unknown part name
// throws.
PartNotes partNotes(std::string const& part, Notes const& ascending) {
    std::size_t const n = ascending.size();
    if (part == "bass") return n >= 1 ? PartNotes{ascending.data(), 1} : PartNotes{};
    if (part == "top") return n >= 2 ? PartNotes{ascending.data() + n - 1, 1} : PartNotes{};
    if (part == "middle") return n >= 3 ? PartNotes{ascending.data() + 1, n - 2} : PartNotes{};
    throw std::runtime_error("Trigger rhythm contains an unsupported part");
}

// Groups the events' notes by swung onset. Groups past the hit limit are not kept: the row
// fails on the limit anyway, and the parts of later events are still checked first.
// A group keeps one note past the note limit so that the overflow is still seen.
void gatherHitGroups(std::vector<RhythmHitGroup>& groups, std::vector<RhythmEvent> const& events,
                     std::int32_t lengthSteps, RhythmSection const& rhythm, double cycleBeats,
                     Notes const& ascending) {
    std::int64_t const length = lengthSteps;
    bool overflow = false;
    for (RhythmEvent const& event : events) {
        // The shift is applied with a 64-bit modulo, and the result is made non-negative. Example:
        // offset 2, shift 5, length 16 gives -3, which becomes 13, i.e. beat 3.25.
        std::int64_t pos = (static_cast<std::int64_t>(event.offset) - rhythm.shift) % length;
        pos = (pos + length) % length;
        double const start = applySwingToBeat(rhythm, static_cast<double>(pos) * 0.25, cycleBeats);
        // The end is swung too, so a note's duration is its swung end minus its swung start.
        double const end = applySwingToBeat(rhythm, static_cast<double>(pos + event.duration) * 0.25, cycleBeats);
        PartNotes const notes = partNotes(event.part, ascending);
        // partNotes runs before the overflow check, so an unsupported part still throws after an
        // overflow.
        if (notes.count == 0 || overflow) continue;

        auto group = std::find_if(groups.begin(), groups.end(), [start](RhythmHitGroup const& candidate) {
            return std::fabs(candidate.beat - start) <= kBeatEpsilon;
        });
        if (group == groups.end()) {
            // Up to kMaxTriggerSteps + 1 groups are kept, so compileSteps sees the excess and
            // throws. Further new onsets set overflow, and every later event is skipped.
            if (groups.size() > kMaxTriggerSteps) {
                overflow = true;
                continue;
            }
            groups.push_back(RhythmHitGroup{start, {}});
            group = groups.end() - 1;
        }
        // The event velocity is a percentage: 80 becomes a scale of 0.8.
        double const velocityScale = static_cast<double>(event.velocity) / 100.0;
        // The <= admits one note past kMaxTriggerNotes, so checkHitGroup can see the excess and
        // throw.
        for (std::size_t i = 0; i < notes.count && group->notes.size() <= kMaxTriggerNotes; ++i) {
            group->notes.push_back({static_cast<std::uint32_t>(notes.first[i]), end - start, velocityScale});
        }
    }
}

// The same checks a gesture page makes, run before the step's fixed arrays are touched.
void checkHitGroup(RhythmHitGroup const& group) {
    // Rejects an empty or oversized group, and duplicate pitches, as when two events of the same
    // part start at the same onset.
    std::size_t const n = group.notes.size();
    if (n < 1 || n > kMaxTriggerNotes) throw std::runtime_error("Trigger gesture page is invalid");
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (group.notes[j].pitch == group.notes[i].pitch) {
                throw std::runtime_error("Trigger gesture pitch is invalid");
            }
        }
    }
}

// Pages depend only on the note list, the chord and the attack, and steps of a pattern mostly
// repeat a few note lists: reuse the pages already built for the same list.
TriggerGesturePage const* samePagesBuilt(TriggerRow const& row, std::size_t stepIndex, Notes const& stepNotes,
                                         Notes const& voicing) {
    // A step that plays exactly the voicing reuses the row's own pages; otherwise the first
    // earlier step with the same note list supplies its pages.
    if (stepNotes == voicing) return row.pages.data();
    for (std::size_t j = 0; j < stepIndex; ++j) {
        TriggerRhythmStep const& earlier = row.steps[j];
        // Stored step pitches are bytes, so they are compared to the step notes as int32.
        if (earlier.noteCount == stepNotes.size() &&
            std::equal(stepNotes.begin(), stepNotes.end(), earlier.pitch.begin(),
                       [](std::int32_t a, std::uint8_t b) { return a == static_cast<std::int32_t>(b); })) {
            return earlier.pages.data();
        }
    }
    return nullptr;
}

void compileSteps(TriggerRow& row, std::vector<RhythmHitGroup>& groups, ResolvedPattern const& pattern,
                  RhythmSection const& rhythm, Notes const& voicing, DocumentSlot const& slot) {
    groups.clear();
    // A length below one step has no positions to wrap into: no playable rhythm.
    if (pattern.lengthSteps < 1) return;

    Notes ascending = voicing;
    std::sort(ascending.begin(), ascending.end());
    gatherHitGroups(groups, *pattern.events, pattern.lengthSteps, rhythm, row.rhythmCycleBeats, ascending);
    sortRhythmHitGroups(groups);
    // Checked after sorting; the extra group kept by gatherHitGroups is what makes this fire.
    if (groups.size() > kMaxTriggerSteps) throw std::runtime_error("Trigger rhythm exceeds the hit limit");

    Notes stepNotes;
    stepNotes.reserve(kMaxTriggerNotes);
    for (std::size_t k = 0; k < groups.size(); ++k) {
        RhythmHitGroup const& group = groups[k];
        checkHitGroup(group);
        TriggerRhythmStep& step = row.steps[k];
        // Each step takes the swung onset and the row's page count.
        step.beat = group.beat;
        step.noteCount = static_cast<std::uint8_t>(group.notes.size());
        step.pageCount = row.pageCount;
        stepNotes.clear();
        for (std::size_t i = 0; i < group.notes.size(); ++i) {
            RhythmHitNote const& note = group.notes[i];
            step.pitch[i] = static_cast<std::uint8_t>(note.pitch);
            step.duration[i] = note.duration;
            step.velocityScale[i] = note.velocityScale;
            stepNotes.push_back(static_cast<std::int32_t>(note.pitch));
        }
        if (TriggerGesturePage const* pages = samePagesBuilt(row, k, stepNotes, voicing)) {
            // Copies the row's page count of pages from the matching source.
            std::copy(pages, pages + row.pageCount, step.pages.begin());
            continue;
        }
        for (std::uint8_t p = 0; p < row.pageCount; ++p) {
            // Each page is laid out from the step's notes as seen against the full voicing.
            buildTriggerGesturePage(step.pages[p],
                                    stepNotes,
                                    resolveAttackPageLayout(stepNotes, voicing, slot.attack, slot.attackOrders, p));
        }
    }
    // The step count is set only after every step has compiled without throwing.
    row.stepCount = static_cast<std::uint8_t>(groups.size());
}

// Fills a freshly made row.
void compileChordRow(TriggerRow& row, DocumentSlot const& slot, Notes const& voicing, RhythmSection const& rhythm,
                     bool rhythmEnabled, std::vector<RhythmHitGroup>& groups) {
    row.chord = 1;
    row.slotDurationBeats = slot.duration;
    // Velocities outside MIDI's range saturate instead of wrapping around the byte.
    row.velocity = static_cast<std::uint8_t>(std::clamp(slot.velocity, 0, 127));

    AttackSpec const& attack = slot.attack;
    row.pageCount = 1;
    // Only "advanced" mode sets follow and gate and allows 1 to kMaxTriggerPages round-robin
    // pages; every other mode uses a single page.
    if (attack.mode == "advanced") {
        row.globalFollow = attack.globalFollow ? 1 : 0;
        row.gateStep = attack.gate == "step" ? 1 : 0;
        if (attack.roundRobinLength < 1 || attack.roundRobinLength > kMaxTriggerPages) {
            throw std::runtime_error("Trigger gesture page count is invalid");
        }
        row.pageCount = static_cast<std::uint8_t>(attack.roundRobinLength);
    }
    for (std::uint8_t p = 0; p < row.pageCount; ++p) {
        buildTriggerGesturePage(row.pages[p], voicing,
                                resolveAttackPageLayout(voicing, voicing, attack, slot.attackOrders, p));
    }
    row.timing = resolveRowTimingCurve(attack);

    ResolvedPattern const pattern = resolvePattern(rhythm);
    // The cycle length is set even when rhythm is off; for example 16 steps give 4 beats.
    row.rhythmCycleBeats = static_cast<double>(pattern.lengthSteps) * 0.25;
    // With rhythm disabled or no pattern events, the row stays a block chord with rhythmic left at
    // zero.
    if (!rhythmEnabled || pattern.events == nullptr) return;
    row.rhythmic = 1;
    compileSteps(row, groups, pattern, rhythm, voicing, slot);
}

}  // namespace

ResolvedPerformancePlan PerformancePlanCompiler::compileRows(ProjectDocument const& document,
                                                             UserSettingsSection const& /*settings*/,
                                                             ResolvedVoicings const& voicings,
                                                             bool rhythmEnabled) const {
    // Both the progression and the rhythm section are dereferenced without a check, so the caller
    // must supply both.
    std::vector<DocumentSlot> const& slots = document.progression->slots;
    if (slots.size() > kMaxTriggerRows) throw std::runtime_error("Performance plan exceeds the row limit");
    RhythmSection const& rhythm = *document.rhythm;

    ResolvedPerformancePlan plan;
    plan.rhythmEnabled = rhythmEnabled;
    plan.retriggerOnBlock = rhythm.retriggerOnBlock;
    plan.legato = rhythm.legato;
    plan.rows.reserve(slots.size());

    std::vector<RhythmHitGroup> groups;
    groups.reserve(kMaxTriggerSteps + 1);
    std::size_t chordIndex = 0;
    for (DocumentSlot const& slot : slots) {
        // The phrase length sums every slot, rests included.
        plan.phraseLengthBeats += slot.duration;
        // Rows are about 40 KiB each: built where they stay, never copied.
        TriggerRow& row = plan.rows.emplace_back();
        if (slot.isRest) {
            row.slotDurationBeats = slot.duration;
        } else {
            // More chord slots than voicing entries throws here; fewer chord slots throws after
            // the loop.
            if (chordIndex >= voicings.entries.size()) {
                throw std::runtime_error("Resolved voicing count does not match progression");
            }
            compileChordRow(row, slot, voicings.entries[chordIndex].notes, rhythm, rhythmEnabled, groups);
            ++chordIndex;
        }
    }
    if (chordIndex != voicings.entries.size()) {
        throw std::runtime_error("Resolved voicing count does not match progression");
    }
    return plan;
}

}  // namespace tonquill
