// The voicer port's solver: one voicing per chord of a run, chosen by a pruned Viterbi search over
// candidate voicings, reusing a session's unchanged leading chords. Called by automatic voice leading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/solver/enumerate/candidates.hpp"
#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/solver/score/scoring.hpp"
#include "tonquill/voicing/solver/search/transition_memo.hpp"
#include "tonquill/voicing/solver/search/unary_row.hpp"

namespace tonquill {

// Kept candidate lists of the chords solved so far by one caller (automatic voice leading, across
// the segments of one call): a chord solved again under equal options, with the same enumeration
// inputs and scoring traits, takes its kept list and unary row instead of enumerating again, and
// pairs of such lists share their transition scores.
class KeptCandidateLists {
public:
    struct Entry {
        std::size_t options = 0;  // index of the entry's options among the distinct ones kept
        ChordCandidateSetup setup;
        ScoringChordTraits traits;
        std::size_t rawCount = 0;
        SharedCandidateList kept;
        std::shared_ptr<UnaryScoreRow> unary;
    };
    Entry const* find(VoicerPortOptions const& options, ChordCandidateSetup const& setup,
                      ScoringChordTraits const& traits) const;
    // Keeps `entry` under `options`, which are copied only when no entry holds equal ones yet.
    void add(VoicerPortOptions const& options, Entry entry);
    // Transition scores between kept lists that follow each other more than once.
    TransitionMemo& transitions() { return m_transitions; }

private:
    // The options are large and a caller's segments mostly share them: one copy each, so that
    // entries stay small and cheap to move.
    std::vector<VoicerPortOptions> m_options;
    std::vector<Entry> m_entries;
    TransitionMemo m_transitions;
};

// One MIDI voicing per chord, in chord order. `fixedChords` is empty or has one entry per chord; a
// set entry is that chord's only candidate, taken as given. With a session the solve reuses and then
// replaces its memory and caches; without one it uses the calling thread's caches. Writes the thread's
// debug log when enabled and one line to the performance log when that is on.
// Throws std::runtime_error "fixedChords must be empty or match chords length", "no legal revoicings
// found" and the candidate-generation errors; the session memory is then unchanged.
// `keptLists` (may be null) carries kept lists between the solves of one caller.
std::vector<std::vector<int>> voiceWithVoicerPort(std::vector<Chord> const& chords, VoicerPortOptions const& options,
                                                  FixedVoicings const& fixedChords,
                                                  VoicerPortSessionState* session,
                                                  KeptCandidateLists* keptLists = nullptr);

}  // namespace tonquill
