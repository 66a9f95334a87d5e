// Local generation over the committed corpora: every genre, length and key setting yields playable,
// consistent and varied progressions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/generation/corpus/init.hpp"
#include "tonquill/generation/local/generation_request.hpp"
#include "tonquill/generation/local/genre.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/roman_numeral_parse.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

struct ShippedCorpora {
    ChordCorpus chords;
    ChordCorpus minorChords;
    LocalProgressionCorpus templates;
    CorpusInitStatus status;
    ShippedCorpora() {
        // Fills the three corpora from the repository's resources directory and records in status
        // which of them loaded; the first test checks status before it trusts any of them.
        loadCorpusFiles(std::string(TONQUILL_SOURCE_DIR) + "/resources", chords, minorChords, templates, status);
    }
    // Pairs the major-key chord corpus with the minor-key one, the form that
    // LocalGenerationSources takes.
    ModeChordCorpora bothModes() const { return {chords, minorChords}; }
};

// A function-local static, so the files are read once, on the first call, and every test after
// that shares the same corpora.
ShippedCorpora const& shipped() {
    static ShippedCorpora const corpora;
    return corpora;
}

// Collects the distinct pitch classes of a chord, sorted, so two spellings of one chord compare
// equal; e.g. root 10 with intervals {0, 4, 7} gives 10, 14 % 12 = 2 and 17 % 12 = 5, returned as
// {2, 5, 10}.
std::vector<int> pitchClassSet(PitchClass root, std::vector<int> const& intervals) {
    std::set<int> set;
    for (int const interval : intervals) set.insert((root + interval) % 12);
    return {set.begin(), set.end()};
}

Key keyOf(json const& key) {
    Key made;
    // A root name that does not parse falls back to pitch class 0 rather than failing the lookup.
    made.tonic = parsePitchClass(key.at("root").get<std::string>()).value_or(0);
    made.mode = key.at("mode") == "minor" ? Mode::Minor : Mode::Major;
    // Any value other than "melodic" counts as the natural minor scale; at() throws if the
    // payload's key lacks the field.
    made.minorScaleType = key.at("minorScaleType") == "melodic" ? MinorScaleType::Melodic : MinorScaleType::Natural;
    return made;
}

// Checks one reply's chords; returns the progression text and its chords for key detection.
std::string checkReply(json const& payload, std::vector<ChordLike>& chords, std::string const& where) {
    // Each numeral is read in the key that the reply reports, so an automatic key is checked
    // against the key that was actually chosen.
    Key const key = keyOf(payload.at("key"));
    std::string text;
    for (auto const& item : payload.at("items")) {
        auto const& chord = item.at("chord");
        std::string const symbol = chord.at("symbol");
        std::string const roman = chord.at("roman");
        text += symbol + " ";
        auto const parsed = Chord::parse(symbol);
        EXPECT_TRUE(parsed) << where << ": " << symbol;
        // The numeral names the chord; a slash part names the bass note ("I/D").
        std::string const head = roman.substr(0, roman.find('/'));
        auto const fromRoman = parseExtendedRoman(head, key);
        EXPECT_TRUE(fromRoman) << where << ": " << roman;
        // Both readings are needed for the comparisons below; each failure has already been
        // recorded by its own expectation.
        if (!parsed || !fromRoman) continue;
        auto const romanQuality = ChordQuality::fromSymbol(fromRoman->quality);
        EXPECT_TRUE(romanQuality) << where << ": " << roman;
        if (!romanQuality) continue;
        // The numeral and the symbol must agree on the root and on the full pitch-class content,
        // so a chord spelled right but of the wrong quality still fails.
        EXPECT_EQ(fromRoman->root, parsed->root) << where << ": " << symbol << " " << roman;
        EXPECT_EQ(pitchClassSet(fromRoman->root, romanQuality->intervals),
                  pitchClassSet(parsed->root, parsed->quality.intervals))
            << where << ": " << symbol << " " << roman;
        // With a slash part, the text after the slash must name the same bass as the symbol;
        // without one, the symbol must carry no bass either.
        if (roman.find('/') != std::string::npos) {
            EXPECT_EQ(parsePitchClass(roman.substr(roman.find('/') + 1)), parsed->bass) << where << ": " << roman;
        } else {
            EXPECT_FALSE(parsed->bass) << where << ": " << symbol << " " << roman;
        }
        // Keeps the parsed chord so the caller can run Key::detect over the whole progression.
        chords.push_back({parsed->root, parsed->quality.symbol, parsed->bass});
    }
    return text;
}

TEST(LocalGenerationQuality, EveryGenreLengthAndKeyGivesSoundVariedProgressions) {
    ASSERT_TRUE(shipped().status.chordCorpusLoaded && shipped().status.progressionCorpusLoaded &&
                shipped().status.minorChordCorpusLoaded)
        << shipped().status.message;
    // A null entry stands for an automatic key; together with 3 roots times 2 modes, that makes 7
    // key settings for each genre and length.
    std::vector<json> keys = {json()};
    for (char const* root : {"C", "Eb", "F#"}) {
        for (char const* mode : {"major", "minor"}) keys.push_back({{"root", root}, {"mode", mode}});
    }
    // Of 50 results, every run of 12 consecutive progressions must contain at least 8 distinct
    // texts.
    constexpr int kRequests = 50;
    constexpr std::size_t kWindow = 12;
    constexpr std::size_t kMinimumDistinct = 8;

    std::map<std::string, std::pair<int, int>> modeAgreement;  // genre -> (agreeing, manual-key requests)
    for (GenreDefinition const& row : genreDefinitions()) {
        std::string const genre(row.displayName);
        for (int const length : {4, 6, 8}) {
            for (json const& key : keys) {
                // Each setting starts with an empty memory of recent results, so repeats from
                // other settings cannot push this setting's results apart.
                RecentLocalResults recent;
                LocalGenerationSources const sources{shipped().bothModes(), shipped().templates, recent};
                json request = {{"genre", genre}, {"length", length}};
                if (key.is_null()) {
                    request["auto_key"] = true;
                } else {
                    request["key"] = key;
                }
                std::vector<std::string> progressions;
                for (int n = 0; n < kRequests; ++n) {
                    // All 50 requests share `recent`, so the memory of recent results takes part
                    // in the variety being measured.
                    CoreReply const reply = handleGenerateLocalProgression(request, sources);
                    std::string const where = request.dump() + " #" + std::to_string(n);
                    ASSERT_EQ(reply.type, "local_progression_result") << where << " " << reply.payload.dump();
                    ASSERT_EQ(reply.payload.at("items").size(), static_cast<std::size_t>(length)) << where;
                    std::vector<ChordLike> chords;
                    progressions.push_back(checkReply(reply.payload, chords, where));
                    // An automatic key has no wanted mode, so it adds nothing to the
                    // mode-agreement counts.
                    if (key.is_null()) continue;
                    EXPECT_EQ(reply.payload.at("key").at("mode"), key.at("mode")) << where;
                    Mode const wanted = key.at("mode") == "minor" ? Mode::Minor : Mode::Major;
                    auto& [agreeing, total] = modeAgreement[genre];
                    // The mode detected from the chords alone is compared with the requested mode;
                    // a mismatch is only counted here, and the threshold is applied after all
                    // genres have run.
                    agreeing += Key::detect(chords).mode == wanted ? 1 : 0;
                    ++total;
                }
                // Starts at the window size, which is the largest count a window can reach; the 50
                // progressions give 39 windows, with starts 0 through 38.
                std::size_t fewest = kWindow;
                for (std::size_t start = 0; start + kWindow <= progressions.size(); ++start) {
                    std::set<std::string> const distinct(progressions.begin() + static_cast<long>(start),
                                                         progressions.begin() + static_cast<long>(start + kWindow));
                    fewest = std::min(fewest, distinct.size());
                }
                EXPECT_GE(fewest, kMinimumDistinct) << request.dump();
            }
        }
    }

    // Genres whose templates come from songs keep their detected mode; modal templates may not.
    std::set<std::string> held;
    for (GenreDefinition const& row : genreDefinitions()) {
        // Every genre not drawn from modal templates must hold its mode; modal genres are only
        // printed.
        if (row.templateSource != GenreTemplateSource::ModalTemplates) held.emplace(row.displayName);
    }
    for (auto const& [genre, counts] : modeAgreement) {
        double const share = static_cast<double>(counts.first) / counts.second;
        std::cout << "[ share    ] " << genre << ": detected mode agrees in " << counts.first << " of " << counts.second
                  << " (" << std::fixed << std::setprecision(1) << 100.0 * share << " %)\n";
        if (held.contains(genre)) {
            // At least 90 % of the manual-key results of a held genre must detect as the requested
            // mode.
            EXPECT_GE(share, 0.9) << genre;
        }
    }
}

// Substitution at full temperature draws followers from the chord corpus for every inner chord:
// every follower must still be a token that reads and spells in the key.
TEST(LocalGenerationQuality, FullTemperatureFollowersStayReadable) {
    for (GenreDefinition const& row : genreDefinitions()) {
        std::string const genre(row.displayName);
        for (int const length : {4, 6, 8}) {
            for (char const* mode : {"major", "minor"}) {
                RecentLocalResults recent;
                LocalGenerationSources const sources{shipped().bothModes(), shipped().templates, recent};
                // Temperature 1 lets substitution act at every inner position; the Bb key spells
                // flats through every chord.
                json const request = {{"genre", genre},
                                      {"length", length},
                                      {"temperature", 1},
                                      {"key", {{"root", "Bb"}, {"mode", mode}}}};
                for (int n = 0; n < 20; ++n) {
                    CoreReply const reply = handleGenerateLocalProgression(request, sources);
                    ASSERT_EQ(reply.type, "local_progression_result") << request.dump() << reply.payload.dump();
                    std::vector<ChordLike> chords;
                    // Only the checks inside checkReply matter here; the returned text and chords
                    // are not used.
                    checkReply(reply.payload, chords, request.dump());
                }
            }
        }
    }
}

}  // namespace
}  // namespace tonquill
