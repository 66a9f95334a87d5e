#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corpus/chord_corpus_builder.hpp"
#include "corpus/corpus_build.hpp"
#include "corpus/corpus_import.hpp"
#include "corpus/file_io.hpp"
#include "corpus/modal_templates.hpp"
#include "corpus/template_selection.hpp"
#include "corpus/token_validation.hpp"
#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/corpus/chord_tone_letters.hpp"
#include "tonquill/generation/corpus/local_progression_corpus.hpp"
#include "tonquill/generation/corpus/roman.hpp"
#include "tonquill/generation/corpus/roman_tokens.hpp"
#include "tonquill/generation/corpus/scramble.hpp"
#include "tonquill/generation/local/generation_request.hpp"
#include "tonquill/generation/local/genre.hpp"
#include "tonquill/generation/suggestions/request.hpp"
#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/roman_mode_inference.hpp"
#include "tonquill/theory/roman_numeral_parse.hpp"

namespace tonquill::corpus_tool {
namespace {

std::string const kData = std::string(TONQUILL_SOURCE_DIR) + "/data/corpus";
std::string const kResources = std::string(TONQUILL_SOURCE_DIR) + "/resources";

std::vector<std::uint8_t> bytesOf(std::string const& path) {
    std::string const text = readTextFile(path);
    return {text.begin(), text.end()};
}

std::vector<std::string> stringTable(std::vector<std::uint8_t> const& file) {
    auto const plain = BinaryCorpusLoader::unpack(file.data(), file.size(), CorpusFile::Chord);
    std::size_t const count = plain[6] | (plain[7] << 8);
    std::vector<std::string> strings;
    std::size_t pos = 8;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t const length = plain[pos];
        strings.emplace_back(plain.begin() + static_cast<std::ptrdiff_t>(pos + 1),
                             plain.begin() + static_cast<std::ptrdiff_t>(pos + 1 + length));
        pos += 1 + length;
    }
    return strings;
}

// A committed chord corpus file of one mode, loaded, with its string table.
struct ModeChordFile {
    Mode mode;
    std::vector<std::uint8_t> file;
    ChordCorpus corpus;
    bool loaded;
    std::vector<std::string> strings;
    ModeChordFile(Mode m, std::string const& path)
        : mode(m), file(bytesOf(path)), loaded(corpus.loadFromBinary(file.data(), file.size())), strings(stringTable(file)) {}
};

// The transitions and tokens of the source material of one mode, as data/corpus holds it: the
// song sections and jazz counts of that mode and the modal templates written in it.
struct ModeMaterial {
    std::set<std::pair<std::string, std::string>> bigrams;
    std::set<std::string> tokens;

    explicit ModeMaterial(Mode mode) {
        std::vector<TokenSection> sections;
        for (char const* file : {"/billboard.txt", "/classical.txt"}) {
            auto const more = songSections(readTokenSongs(readTextFile(kData + file)), mode);
            sections.insert(sections.end(), more.begin(), more.end());
        }
        add(countSections(sections, false));
        add(readNgramCounts(readTextFile(kData + "/jazz-ngrams.txt")).of(mode));
        std::vector<std::vector<std::string>> modal;
        for (auto const& entry : tokenizeModalTemplates(readModalTemplates(readTextFile(kData + "/modal-templates.txt")))) {
            if (entry.line.mode == mode) modal.push_back(entry.tokens);
        }
        add(countTokenLists(modal, true));
    }

    void add(NgramCounts const& counts) {
        for (auto const& [pair, count] : counts.bigrams) {
            bigrams.insert(pair);
            tokens.insert(pair.first);
            tokens.insert(pair.second);
        }
    }
};

// One rebuild and one load of the committed files for the whole suite.
struct Corpora {
    BuiltCorpus built = buildCorpus(kData);
    ModeChordFile major{Mode::Major, kResources + "/cc.bin"};
    ModeChordFile minor{Mode::Minor, kResources + "/cc-minor.bin"};
    std::vector<std::uint8_t> localFile = bytesOf(kResources + "/pc.bin");
    LocalProgressionCorpus local;
    bool localLoaded = local.loadFromBinary(localFile.data(), localFile.size());

    ModeMaterial majorMaterial{Mode::Major};
    ModeMaterial minorMaterial{Mode::Minor};

    ModeChordFile const& of(Mode mode) const { return mode == Mode::Major ? major : minor; }
    ModeMaterial const& materialOf(Mode mode) const { return mode == Mode::Major ? majorMaterial : minorMaterial; }
    ModeChordCorpora bothModes() const { return {major.corpus, minor.corpus}; }
};

Corpora const& corpora() {
    static Corpora const instance;
    return instance;
}

// The genre keys of the engine's genre table.
std::vector<std::string_view> const& genreKeys() {
    static std::vector<std::string_view> const keys = [] {
        std::vector<std::string_view> out;
        for (GenreDefinition const& row : genreDefinitions()) out.push_back(row.key);
        return out;
    }();
    return keys;
}

// A genre's templates of one length. A missing pool fails the test that reads it and reads as
// empty, so one genre without its templates cannot take the whole test program down.
LocalProgressionCorpus::CandidateList const& poolOf(Corpora const& c, std::string_view genre, int length) {
    static LocalProgressionCorpus::CandidateList const kNoTemplates;
    LocalProgressionCorpus::CandidateList const* pool = c.local.getPool(std::string(genre), length);
    if (pool == nullptr) ADD_FAILURE() << genre << " has no templates of length " << length;
    return pool != nullptr ? *pool : kNoTemplates;
}

// Templates chosen from songs rather than the hand-written modal templates.
bool isSourced(std::string_view genre) {
    GenreDefinition const* const row = findGenre(genre);
    return row != nullptr && row->templateSource != GenreTemplateSource::ModalTemplates;
}

TEST(CorpusFiles, RebuildFromDataGivesTheCommittedBytes) {
    auto const& c = corpora();
    EXPECT_TRUE(c.built.chordCorpus == c.major.file) << "cc.bin drifted from data/corpus; run tonquill_corpus build";
    EXPECT_TRUE(c.built.minorChordCorpus == c.minor.file)
        << "cc-minor.bin drifted from data/corpus; run tonquill_corpus build";
    EXPECT_TRUE(c.built.localCorpus == c.localFile) << "pc.bin drifted from data/corpus; run tonquill_corpus build";
    EXPECT_EQ(c.built.lookupCoverage, readTextFile(kData + "/lookup-coverage.txt"));
    EXPECT_LT(c.major.file.size() + c.minor.file.size() + c.localFile.size(), 8u * 1024 * 1024);
}

TEST(CorpusFiles, ReadersLoadEveryFile) {
    auto const& c = corpora();
    for (auto const* chords : {&c.major, &c.minor}) {
        EXPECT_TRUE(chords->loaded) << modeName(chords->mode);
        EXPECT_LE(chords->strings.size(), 65535u);
    }
    EXPECT_TRUE(c.localLoaded);
    EXPECT_EQ(c.local.pools().size(), genreKeys().size());
}

TEST(CorpusFiles, BigramRowsAreDistributionsOfPositiveProbabilities) {
    auto const& c = corpora();
    for (auto const* chords : {&c.major, &c.minor}) {
        std::size_t rows = 0;
        for (auto const& token : chords->strings) {
            auto const row = chords->corpus.getFollowing(token, 100000);
            if (row.empty()) continue;
            ++rows;
            double sum = 0;
            for (auto const& [next, p] : row) {
                ASSERT_TRUE(std::isfinite(p) && p > 0.0f) << token << " -> " << next;
                sum += p;
            }
            EXPECT_NEAR(sum, 1.0, 1e-4) << token;
        }
        EXPECT_EQ(rows, chords->corpus.bigramRowCount()) << modeName(chords->mode);
    }
}

// Every token of each file reads back to itself in its own mode, so lookups by the tokens of
// chords in a key find it.
TEST(CorpusFiles, EveryTokenParsesRendersAndReadsBackInItsMode) {
    auto const& c = corpora();
    for (auto const* chords : {&c.major, &c.minor}) {
        for (auto const& token : chords->strings) {
            ASSERT_TRUE(hasCorpusTokenShape(token)) << token;
            EXPECT_TRUE(parsesAndRendersEverywhere(token)) << token;
            EXPECT_TRUE(roundTripsInMode(token, chords->mode)) << token << " " << modeName(chords->mode);
        }
    }
}

// A token names different chords in the two modes ("VII" is B in C major, G in A minor), so no
// transition of one mode's material may reach the other mode's file.
TEST(CorpusFiles, EachModeHoldsOnlyTransitionsOfItsOwnMaterial) {
    auto const& c = corpora();
    for (auto const* chords : {&c.major, &c.minor}) {
        auto const& material = c.materialOf(chords->mode);
        std::size_t transitions = 0;
        for (auto const& token : chords->strings) {
            for (auto const& [next, p] : chords->corpus.getFollowing(token, 100000)) {
                EXPECT_TRUE(material.bigrams.contains({token, next})) << modeName(chords->mode) << ": " << token << " -> " << next;
                ++transitions;
            }
        }
        EXPECT_EQ(transitions, chords->corpus.bigramTransitions());
    }
    // The case that showed the mix: in a minor key the dominant seventh resolves to the minor tonic.
    EXPECT_GT(c.minor.corpus.getTransitionProb("V7", "i"), 4 * c.minor.corpus.getTransitionProb("V7", "I"));
    EXPECT_GT(c.major.corpus.getTransitionProb("V7", "I"), 4 * c.major.corpus.getTransitionProb("V7", "i"));
}

// What a minor-key user is offered rests on minor-key music: the smart suggestions after Am F C,
// and every chord of generated minor-key progressions, even at full temperature.
TEST(CorpusFiles, MinorKeyRequestsRestOnMinorKeyMaterial) {
    auto const& c = corpora();
    nlohmann::json const request = {{"root", "A"}, {"mode", "minor"}, {"prevChords", {"Am", "F", "C"}}};
    CoreReply const reply = handleGetSuggestions(request, c.bothModes());
    Key const aMinor{9, Mode::Minor, MinorScaleType::Natural};
    std::size_t smart = 0;
    for (auto const& suggestion : reply.payload.at("suggestions")) {
        if (suggestion.at("category") != "smart") continue;
        ++smart;
        auto const chord = Chord::parse(suggestion.at("symbol").get<std::string>());
        ASSERT_TRUE(chord);
        std::string const token = corpusRomanForChord(*chord, aMinor, "A");
        EXPECT_TRUE(c.minorMaterial.bigrams.contains({"III", token})) << suggestion.dump();
    }
    EXPECT_GE(smart, 3u);

    for (auto genre : genreKeys()) {
        for (int length : {4, 6, 8}) {
            RecentLocalResults recent;
            LocalGenerationSources const sources{c.bothModes(), c.local, recent};
            nlohmann::json const generate = {{"genre", std::string(genre)},
                                             {"length", length},
                                             {"temperature", 1},
                                             {"debug_trace", true},
                                             {"key", {{"root", "F#"}, {"mode", "minor"}}}};
            for (int n = 0; n < 10; ++n) {
                CoreReply const result = handleGenerateLocalProgression(generate, sources);
                ASSERT_EQ(result.type, "local_progression_result") << result.payload.dump();
                for (auto const& token : result.payload.at("corpus").at("generatedRoman")) {
                    EXPECT_TRUE(c.minorMaterial.tokens.contains(token.get<std::string>())) << genre << ": " << token;
                }
            }
        }
    }
}

// Scale degree 0-6 of a numeral part ("♯VII" 6, "iv°" 3); -1 when it has none.
int numeralDegree(std::string const& part) {
    std::string letters = romanNumeralLettersAfterAnyAccidental(part);
    for (char& ch : letters) ch = static_cast<char>(ch & ~0x20);
    static std::array<std::string_view, 7> const kNumerals{"I", "II", "III", "IV", "V", "VI", "VII"};
    for (std::size_t i = 0; i < kNumerals.size(); ++i) {
        if (letters == kNumerals[i]) return static_cast<int>(i);
    }
    return -1;
}

// What a musician reads from a token: a chord-tone bass on its own letter (V/♯VII, I7/♭VII), no
// leading tone on the tonic's letter (♭I), no major-type chord on the raised tonic (♯I7♯11 is ♭II7♯11).
std::string spellingProblem(std::string const& token, Mode mode) {
    auto const chord = parseExtendedRoman(token, Key{0, mode, MinorScaleType::Natural});
    if (!chord) return "unreadable";
    auto const slash = token.find('/');
    std::string const head = token.substr(0, slash);
    int const headDegree = numeralDegree(head);
    if (headDegree == 0 && chord->root == 11) return "leading tone on the tonic's letter";
    if (romanNumeralLettersAfterAnyAccidental(head) == "I" && chord->root == 1) return "major chord on the raised tonic";
    if (slash == std::string::npos || !chord->bass || *chord->bass == chord->root) return "";
    int const bassDegree = numeralDegree(token.substr(slash + 1));
    if (bassDegree == 0 && *chord->bass == 11) return "leading tone on the tonic's letter";
    auto const step = chordToneLetterStep(*ChordQuality::fromSymbol(chord->quality), *chord->bass - chord->root);
    if (!step || (bassDegree - headDegree + 7) % 7 == *step) return "";
    // Exempt: a letter two semitones off the scale (B/F𝄪), and the tonic's letter for the leading tone.
    int const letterDegree = (headDegree + *step) % 7;
    int const off = (*chord->bass - kMajorScaleIntervals[static_cast<std::size_t>(letterDegree)] + 24) % 12;
    int const scaleOff = (*chord->bass - Key{0, mode, MinorScaleType::Natural}.scaleIntervals()[static_cast<std::size_t>(letterDegree)] + 24) % 12;
    if ((scaleOff >= 2 && scaleOff <= 10) || (letterDegree == 0 && off == 11)) return "";
    return "chord tone off its letter";
}

TEST(CorpusFiles, TokensSpellBassesAndRootsAsMusiciansDo) {
    auto const& c = corpora();
    for (auto const* chords : {&c.major, &c.minor}) {
        for (auto const& token : chords->strings) {
            EXPECT_EQ(spellingProblem(token, chords->mode), "") << token << " " << modeName(chords->mode);
        }
    }
    for (auto genre : genreKeys()) {
        for (int length : {4, 6, 8}) {
            for (auto const& candidate : poolOf(c, genre, length)) {
                Mode const mode = inferRomanModeDetailed(candidate.romans).mode;
                for (auto const& token : candidate.romans) EXPECT_EQ(spellingProblem(token, mode), "") << genre << ": " << token;
            }
        }
    }
    // The chord a user plays still finds its row: E/G# in A minor is V/♯VII, and it has followers.
    auto const chord = Chord::parse("E/G#");
    ASSERT_TRUE(chord);
    std::string const token = corpusRomanForChord(*chord, Key{9, Mode::Minor, MinorScaleType::Natural}, "A");
    EXPECT_EQ(token, "V/♯VII");
    EXPECT_FALSE(c.minor.corpus.getFollowing(token, 5).empty());
}

// Light & Dreamy keeps its template's mode at the default temperature: every chord of (nearly)
// every result lies in the mode's scale.
TEST(CorpusFiles, LightDreamyKeepsItsModeAtTheDefaultTemperature) {
    auto const& c = corpora();
    struct ModeCase {
        char const* family;
        char const* root;
        char const* mode;
        std::set<int> tones;
    };
    ModeCase const cases[] = {{"Dorian", "A", "minor", {0, 2, 3, 5, 7, 9, 10}},
                              {"Lydian", "C", "major", {0, 2, 4, 6, 7, 9, 11}},
                              {"Mixolydian", "Bb", "major", {0, 2, 4, 5, 7, 9, 10}}};
    for (auto const& m : cases) {
        std::size_t kept = 0;
        std::size_t total = 0;
        for (int length : {4, 6, 8}) {
            for (int index = 0; index < 100; ++index) {
                RecentLocalResults recent;
                LocalGenerationSources const sources{c.bothModes(), c.local, recent};
                nlohmann::json const request = {{"genre", "Modal Colors: Light & Dreamy"}, {"length", length},
                                                {"temperature", 0.25},   {"modeFamily", m.family},
                                                {"debug_sequential", true}, {"debug_sequence_index", index},
                                                {"key", {{"root", m.root}, {"mode", m.mode}}}};
                CoreReply const reply = handleGenerateLocalProgression(request, sources);
                ASSERT_EQ(reply.type, "local_progression_result") << reply.payload.dump();
                int const tonic = *parsePitchClass(m.root);
                bool inMode = true;
                for (auto const& item : reply.payload.at("items")) {
                    auto const chord = Chord::parse(item.at("chord").at("symbol").get<std::string>());
                    ASSERT_TRUE(chord);
                    std::vector<int> tones;
                    for (int interval : chord->quality.intervals) tones.push_back(chord->root + interval);
                    if (chord->bass) tones.push_back(*chord->bass);
                    for (int tone : tones) inMode &= m.tones.contains((tone - tonic + 24) % 12);
                }
                kept += inMode ? 1 : 0;
                ++total;
            }
        }
        EXPECT_GE(kept * 100, total * 95) << m.family << ": " << kept << " of " << total;
    }
}

TEST(CorpusFiles, EveryGenreHasEveryLengthInBothModes) {
    auto const& c = corpora();
    for (auto genre : genreKeys()) {
        for (int length : {4, 6, 8}) {
            auto const* pool = c.local.getPool(std::string(genre), length);
            ASSERT_NE(pool, nullptr) << genre << " " << length;
            std::size_t const least = genre == "popedm" ? 32 : isSourced(genre) ? 24 : 12;
            for (Mode mode : {Mode::Major, Mode::Minor}) {
                std::set<std::vector<std::string>> distinct;
                for (auto const& candidate : *pool) {
                    if (inferRomanModeDetailed(candidate.romans).mode == mode) distinct.insert(candidate.romans);
                }
                EXPECT_GE(distinct.size(), least) << genre << " " << length << (mode == Mode::Major ? " major" : " minor");
            }
        }
    }
}

TEST(CorpusFiles, TemplatesCarryTheirSourcesModeAndFollowers) {
    auto const& c = corpora();
    for (auto genre : genreKeys()) {
        for (int length : {4, 6, 8}) {
            for (auto const& candidate : poolOf(c, genre, length)) {
                ASSERT_EQ(candidate.romans.size(), static_cast<std::size_t>(length));
                Mode const mode = inferRomanModeDetailed(candidate.romans).mode;
                EXPECT_EQ(candidate.minorScaleType.has_value(), mode == Mode::Minor);
                EXPECT_FALSE(candidate.sourceRomans.empty());
                EXPECT_EQ(candidate.sourceLength, candidate.sourceRomans.size());
                auto const found = std::search(candidate.sourceRomans.begin(), candidate.sourceRomans.end(),
                                               candidate.romans.begin(), candidate.romans.end());
                EXPECT_TRUE(found != candidate.sourceRomans.end()) << genre;
                if (!isSourced(genre)) {
                    EXPECT_FALSE(candidate.modeFamily.empty());
                    EXPECT_FALSE(candidate.subcategory.empty());
                }
                auto const& chords = c.of(mode);
                for (auto const& token : candidate.romans) {
                    EXPECT_FALSE(chords.corpus.getFollowing(token, 1).empty()) << token;
                    EXPECT_TRUE(roundTripsInMode(token, mode)) << token;
                }
                // Source tokens are checked with the rest of the string table of their mode.
                for (auto const& token : candidate.sourceRomans) {
                    EXPECT_TRUE(std::find(chords.strings.begin(), chords.strings.end(), token) != chords.strings.end())
                        << token;
                }
            }
        }
    }
}

// Rock in a major key keeps the source's rock idioms: I bVII IV I, the most shared rock progression
// of the Billboard songs, and bVII, bIII or bVI in at least 40 % of the templates of every length.
TEST(CorpusFiles, MajorRockTemplatesHoldTheRockIdioms) {
    auto const& c = corpora();
    std::string const flat = "\xE2\x99\xAD";
    bool hasFlatSevenCadence = false;
    for (int length : {4, 6, 8}) {
        std::size_t major = 0;
        std::size_t idiomatic = 0;
        for (auto const& candidate : poolOf(c, "rock", length)) {
            if (inferRomanModeDetailed(candidate.romans).mode != Mode::Major) continue;
            ++major;
            hasFlatSevenCadence |= candidate.romans == std::vector<std::string>{"I", flat + "VII", "IV", "I"};
            bool idiom = false;
            for (auto const& token : candidate.romans) {
                // A chord on bIII, bVI or bVII ("bVI" also opens "bVII").
                idiom |= token.starts_with(flat + "III") || token.starts_with(flat + "VI");
            }
            idiomatic += idiom ? 1 : 0;
        }
        ASSERT_GT(major, 0u);
        EXPECT_GE(idiomatic * 10, major * 4) << "length " << length << ": " << idiomatic << " of " << major;
    }
    EXPECT_TRUE(hasFlatSevenCadence);
}

TEST(CorpusFiles, DarkExoticTemplatesKeepTheirIdentity) {
    auto const& c = corpora();
    for (int length : {4, 6, 8}) {
        for (auto const& candidate : poolOf(c, "modalcolorsdarkexotic", length)) {
            ModalTemplateLine const line{"modalcolorsdarkexotic", candidate.modeFamily, candidate.subcategory, "C",
                                         Mode::Major, {}};
            EXPECT_EQ(modalIdentityProblem(candidate.romans, line), "") << candidate.subcategory;
            auto const* vocabulary = c.local.getVocabulary("modalcolorsdarkexotic", candidate.modeFamily, candidate.subcategory);
            ASSERT_NE(vocabulary, nullptr);
        }
    }
}

// The mode a listener hears must be the requested one: Key::detect of a sourced template's chords
// agrees with its mode in (nearly) every tonic.
TEST(CorpusFiles, SourcedTemplatesDetectInTheirModeInEveryTonic) {
    auto const& c = corpora();
    for (auto genre : genreKeys()) {
        if (!isSourced(genre)) continue;
        for (int length : {4, 6, 8}) {
            std::size_t agree = 0;
            std::size_t total = 0;
            for (auto const& candidate : poolOf(c, genre, length)) {
                Mode const mode = inferRomanModeDetailed(candidate.romans).mode;
                for (int tonic = 0; tonic < 12; ++tonic) {
                    Key const key{static_cast<PitchClass>(tonic), mode, MinorScaleType::Natural};
                    std::vector<ChordLike> chords;
                    for (auto const& token : candidate.romans) chords.push_back(*parseExtendedRoman(token, key));
                    agree += Key::detect(chords).mode == mode ? 1 : 0;
                    ++total;
                }
            }
            EXPECT_GE(agree * 10, total * 9) << genre << " " << length;
        }
    }
}

}  // namespace
}  // namespace tonquill::corpus_tool
