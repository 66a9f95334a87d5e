/*
 * Precomputes, from one list of candidate notes, the tables a register walk's score ceiling reads:
 * prefix sums of the notes, each note's above-top penalty, a roughness floor, a shape memo and
 * count terms. Each prepare step may leave its table unbuilt when its input is missing or the
 * range too large.
 */
#include "tonquill/voicing/solver/enumerate/register_ceiling.hpp"

namespace tonquill::detail {

RegisterWalkCeiling::RegisterWalkCeiling(RegisterWalkInput const& in, PlacementBound const& bound,
                                         std::vector<std::int64_t> const& notes)
    : m_in(in), m_bound(bound), m_notes(notes) {
    m_prefix.assign(m_notes.size() + 1, 0);
    // m_prefix[i] is the sum of the first i notes, so any run of consecutive notes sums in one
    // subtraction.
    for (std::size_t i = 0; i < m_notes.size(); ++i) m_prefix[i + 1] = m_prefix[i] + m_notes[i];
    m_topTerms.reserve(m_notes.size());
    for (std::int64_t note : m_notes) {
        // Never positive: topCoefficient is a penalty, and a note at or below top adds 0.
        m_topTerms.push_back(static_cast<double>(std::max<std::int64_t>(note - m_bound.top, 0)) * m_bound.topCoefficient);
    }
    prepareRoughness();
    prepareShapeMemo();
    prepareCountTerms();
}

// The count terms of every size range within smallest..largest, when that is a short range.
void RegisterWalkCeiling::prepareCountTerms() {
    std::int64_t const from = std::max<std::int64_t>(m_in.smallest, 0);
    std::int64_t const span = m_in.largest - from + 1;
    // Only the pairs fewest <= most are filled. With smallest 2 and largest 4, span is 3 and the
    // pair (3, 4) sits at 1 * 3 + 2 = 5.
    if (span < 1 || span > kMemoNotesLimit) return;
    m_countTermsFrom = from;
    m_countTermsSpan = span;
    m_countTerms.assign(static_cast<std::size_t>(span * span), 0.0);
    for (std::int64_t fewest = from; fewest <= m_in.largest; ++fewest) {
        for (std::int64_t most = fewest; most <= m_in.largest; ++most) {
            m_countTerms[static_cast<std::size_t>((fewest - from) * span + (most - from))] = countTermOver(fewest, most);
        }
    }
}

// Sizes the shape memo for the widest window any bass opens; none when that would be large.
void RegisterWalkCeiling::prepareShapeMemo() {
    if (!m_bound.shapeCeiling || m_notes.empty()) return;
    // The widest window is bounded both by the ceiling above the first note and by maxSpan
    // (clamped at -1 as in windowAboveBass).
    std::int64_t const widest = std::min(m_in.ceiling - m_notes.front(), std::max<std::int64_t>(m_in.maxSpan, -1));
    if (widest < 0 || widest >= kMemoSpanLimit || m_in.largest < 1 || m_in.largest >= kMemoNotesLimit) return;
    m_memoSpan = widest + 1;
    m_memoNotes = m_in.largest + 1;
    auto const slots = static_cast<std::size_t>(m_memoNotes * m_memoSpan * m_memoSpan);
    // Zeroed stamps mark every slot as not yet computed.
    m_memoStamp.assign(slots, 0);
    m_memoValue.resize(slots);
}

void RegisterWalkCeiling::prepareRoughness() {
    if (!(m_bound.roughnessCoefficient < 0.0) || m_notes.empty()) return;
    if (m_notes.front() < 0 || m_notes.back() >= kHarmonicTableNotes) return;
    m_tables = noteRoughnessTables();
    if (!m_tables) return;
    m_leastNumerator = std::numeric_limits<double>::infinity();
    m_mostEnergy = 0.0;
    for (std::int64_t note : m_notes) {
        auto const n = static_cast<std::size_t>(note);
        double shared = 0.0;
        // Sums the note's cross energy with every other table note, an upper bound on what it can
        // share with any partner.
        for (int other = 0; other < kHarmonicTableNotes; ++other) {
            if (static_cast<std::size_t>(other) != n) shared += m_tables->crossEnergy[n][other];
        }
        m_leastNumerator = std::min(m_leastNumerator, m_tables->selfNumerator[n]);
        // The factor 2 counts each pair in both directions.
        m_mostEnergy = std::max(m_mostEnergy, m_tables->selfEnergy[n] + 2.0 * shared);
    }
    m_roughness = true;
}

}  // namespace tonquill::detail
