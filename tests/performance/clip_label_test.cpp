#include "tonquill/performance/clip_label.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "trigger_row_builders.hpp"

namespace tonquill {
namespace {

using testing::chordRow;
using testing::documentOfSlots;
using testing::restRow;

TEST(ClipLabel, MainLabelExamples) {
    struct Case {
        std::vector<std::string> slots;
        char const* label;
    };
    Case const cases[] = {
        {{"Dm7", "-", "G7"}, "TQ [Dm7 Rest G7]"},
        {{""}, "TQ [Empty]"},
        {{}, "TQ [Empty]"},
        {{"C", "", "G"}, "TQ [C  G]"},  // an empty chord after a non-empty body leaves two blanks
        {{"", "C"}, "TQ [C]"},
        {{"-"}, "TQ [Rest]"},
    };
    for (auto const& c : cases) EXPECT_EQ(makeMainClipLabel(documentOfSlots(c.slots)), c.label);
}

TEST(ClipLabel, BodyCutAt97Bytes) {
    std::string const kept96(96, 'a');
    EXPECT_EQ(finishClipLabel("TQ", kept96), "TQ [" + kept96 + "]");
    std::string const long97(97, 'b');
    EXPECT_EQ(finishClipLabel("TQ", long97), "TQ [" + std::string(93, 'b') + "...]");

    // The 93rd byte a blank (and tabs before it): trailing white space goes before "...".
    std::string spaced = std::string(90, 'c') + "\t\t " + std::string(10, 'd');
    EXPECT_EQ(finishClipLabel("TQ", spaced), "TQ [" + std::string(90, 'c') + "...]");
}

TEST(ClipLabel, CutNeverSplitsUtf8Sequence) {
    // "♭" is three bytes (E2 99 AD). Put it across the 93-byte cut in each possible position.
    std::string const flat = "\xE2\x99\xAD";
    for (std::size_t lead = 90; lead <= 93; ++lead) {
        std::string body = std::string(lead, 'x') + flat + std::string(20, 'y');
        std::string const label = finishClipLabel("TQ", body);
        std::string expected = std::string(lead, 'x');
        if (lead + 3 <= 93) expected += flat;
        EXPECT_EQ(label, "TQ [" + expected + "...]") << "lead " << lead;
    }
    // A two-byte "é" whose second byte would be the 94th.
    std::string body = std::string(92, 'x') + "\xC3\xA9" + std::string(10, 'z');
    EXPECT_EQ(finishClipLabel("TQ", body), "TQ [" + std::string(92, 'x') + "...]");
}

TEST(ClipLabel, BassLabelNamesLowestPage0PitchPerSpelling) {
    auto const document = documentOfSlots({"Dm7", "-", "F#7", "G7"});
    // Lowest pitches D (62 among 65 69 72), the rest, F# (54), G (55 written last on the page).
    std::vector<TriggerRow> rows = {chordRow({65, 62, 69, 72}), restRow(), chordRow({54, 58, 61}),
                                    chordRow({59, 62, 65, 55})};
    struct Case {
        char const* preference;
        char const* label;
    };
    Case const cases[] = {
        {"flats", "TQ Bass [D Rest Gb G]"},
        {"sharps", "TQ Bass [D Rest F# G]"},
        {"fifths", "TQ Bass [D Rest F# G]"},
        {"Sharps", "TQ Bass [D Rest Gb G]"},  // unknown preferences use the flat names
    };
    for (auto const& c : cases) {
        UserSettingsSection settings{c.preference, true, true};
        EXPECT_EQ(makeBassClipLabel(document, rows.data(), rows.size(), settings), c.label) << c.preference;
    }
}

TEST(ClipLabel, BassLabelNeedsARowWithPagesForEveryChordSlot) {
    UserSettingsSection const settings{"flats", true, true};
    EXPECT_EQ(makeBassClipLabel(documentOfSlots({}), nullptr, 0, settings), "TQ Bass [Empty]");
    EXPECT_EQ(makeBassClipLabel(documentOfSlots({"-", "-"}), nullptr, 0, settings), "TQ Bass [Rest Rest]");

    std::vector<TriggerRow> rows = {chordRow({60})};
    EXPECT_THROW(
        {
            try {
                makeBassClipLabel(documentOfSlots({"C", "G"}), rows.data(), rows.size(), settings);
            } catch (std::runtime_error const& error) {
                EXPECT_STREQ(error.what(), "Bass clip label is missing a resolved row");
                throw;
            }
        },
        std::runtime_error);
    rows[0].pageCount = 0;
    EXPECT_THROW(makeBassClipLabel(documentOfSlots({"C"}), rows.data(), rows.size(), settings), std::runtime_error);
}

}  // namespace
}  // namespace tonquill
