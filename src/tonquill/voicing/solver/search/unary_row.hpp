// The voicer port's candidate limits per chord and step, and a kept list's unary scores as the search
// works them out. Used by the solver and its two searches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/score/scoring.hpp"

namespace tonquill {

// Candidates kept per chord (best unary scores) and predecessors scanned per step (best path scores).
inline constexpr std::size_t kVoicerPortMaxCandidates = 500;
inline constexpr std::size_t kVoicerPortMaxPredecessors = 160;

// One kept list's unary scores, worked out as the search asks for them: exact where `exact` is
// set; otherwise a value never below the exact score, or NaN when none is known (a list taken over
// from a session).
struct UnaryScoreRow {
    std::vector<double> values;
    std::vector<std::uint8_t> exact;

    static std::shared_ptr<UnaryScoreRow> ofExact(std::vector<double> values) {
        auto row = std::make_shared<UnaryScoreRow>();
        row->exact.assign(values.size(), 1);
        row->values = std::move(values);
        return row;
    }
    static std::shared_ptr<UnaryScoreRow> unknown(std::size_t size) {
        auto row = std::make_shared<UnaryScoreRow>();
        row->values.assign(size, std::numeric_limits<double>::quiet_NaN());
        row->exact.assign(size, 0);
        return row;
    }

    double exactAt(std::size_t j, std::vector<std::vector<int>> const& list, ScoringChordTraits const& traits,
                   VoiceLeadScorer const& scorer, VoicerPortCacheState& caches) {
        if (!exact[j]) {
            values[j] = scorer.unary(list[j], traits, caches);
            exact[j] = 1;
        }
        return values[j];
    }
};

}  // namespace tonquill
