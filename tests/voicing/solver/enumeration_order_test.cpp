// The order computed from voicings alone must be the order enumeration lists them in, for free and
// fixed basses, with and without doubling, across note counts.
#include "tonquill/voicing/solver/enumerate/enumeration_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/enumerate/candidates.hpp"

namespace tonquill {
namespace {

// Each case builds its chord's candidate list and checks that EnumerationOrder, built from the
// chord's pitch classes alone, ranks every neighbouring pair of that list as it was listed.
TEST(EnumerationOrder, RanksEveryListInItsOwnOrder) {
    struct Case {
        char const* chord;
        bool bassChanges;
        bool doubling;
        int minNotes;
        int maxNotes;
    };
    // The cases cover bass changes allowed and not and doubling on and off, with note-count bounds
    // that differ from case to case.
    for (Case const& c : {Case{"C9", true, true, 5, 7}, Case{"C9", false, true, 5, 7}, Case{"F13#11", true, false, 0, 7},
                          Case{"Ab7b9/Eb", true, true, 5, 7}, Case{"Dm7", false, false, 0, 4}, Case{"G7alt", true, true, 6, 8}}) {
        SCOPED_TRACE(c.chord);
        Chord const chord = Chord::parse(c.chord).value();
        VoicerPortOptions o;
        o.lowestOctave = -2;
        o.highestOctave = 1;
        o.allowBassChanges = c.bassChanges;
        o.allowDoubling = c.doubling;
        o.minNotes = c.minNotes;
        o.maxNotes = c.maxNotes;
        o.minSpan = 10;
        o.maxSpan = 30;
        o.top = 80;
        o.middle = 60;
        o.bottom = 40;
        o.targetNotes = 6;
        o.style = VoicingStyle::Anthem;
        auto const setup = voicerPortChordSetup(chord, o);
        VoicerPortCacheState caches;
        auto const list = generateChordCandidates(chord, o, caches, std::nullopt).list;
        // More than ten candidates, so the order is checked over many neighbouring pairs.
        ASSERT_GT(list->size(), 10u);
        std::vector<int> set = setup.pitchClasses;
        std::sort(set.begin(), set.end());
        EnumerationOrder const order(set, setup.bassFixed, setup.pitchClasses.front());
        for (std::size_t i = 1; i < list->size(); ++i) {
            ASSERT_TRUE(order.before((*list)[i - 1], (*list)[i])) << i;
            // Requiring the reverse to be false as well fails any neighbours the order ranks as
            // equal.
            ASSERT_FALSE(order.before((*list)[i], (*list)[i - 1])) << i;
        }
    }
}

}  // namespace
}  // namespace tonquill
