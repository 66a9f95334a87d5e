// The voicings of one resolved revision: one entry per chord slot, rests left out. Built by
// PerformancePlanCompiler::resolveVoicings, read by row compilation and the document projections.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonquill {

struct ResolvedVoicingEntry {
    std::vector<std::int32_t> notes;  // MIDI notes in the voicing engine's order
    std::int32_t maxManualInversions = 0;
    std::optional<std::string> slashBass;
    std::vector<std::string> noteLabels;  // one per note

    bool operator==(ResolvedVoicingEntry const&) const = default;
};

struct ResolvedVoicings {
    std::vector<ResolvedVoicingEntry> entries;  // chord slots in slot order

    bool operator==(ResolvedVoicings const&) const = default;
};

}  // namespace tonquill
