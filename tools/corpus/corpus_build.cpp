/*
 * Builds, per mode, a chord corpus from the weighted counts of billboard, classical, jazz and
 * modal-template sections, after rejecting any token that isCorpusTokenUsable refuses for its
 * mode. Billboard songs are split into pop and rock lists, and each row of genreDefinitions takes
 * its templates from one source list or from the modal templates. checkTemplates can only run once
 * both mode tables exist, because it requires every template token to have followers there. After
 * that the three images are built, scrambled and described in the report, and buildCorpusFiles
 * writes them out.
 */
#include "corpus/corpus_build.hpp"

#include <map>
#include <set>
#include <stdexcept>

#include "corpus/chord_corpus_builder.hpp"
#include "corpus/corpus_data_files.hpp"
#include "corpus/corpus_import.hpp"
#include "corpus/file_io.hpp"
#include "corpus/genre_split.hpp"
#include "corpus/local_corpus_builder.hpp"
#include "corpus/lookup_coverage.hpp"
#include "corpus/modal_templates.hpp"
#include "corpus/template_selection.hpp"
#include "corpus/token_validation.hpp"
#include "tonquill/generation/corpus/local_progression_corpus.hpp"
#include "tonquill/generation/corpus/scramble.hpp"
#include "tonquill/generation/local/genre.hpp"

namespace tonquill::corpus_tool {
namespace {

// Passed to combineCounts as minContext, so a trigram row exists only for an (a, b) pair seen at
// least 3 times across all sources.
constexpr std::uint64_t kMinTrigramContext = 3;
// Because each source's mass is first scaled to 1, the modal counts weigh a tenth as much as each
// of the other three sources.
constexpr double kModalWeight = 0.1;  // enough to give every modal token followers, not to own rows
// Template lengths; each length gets a major selection and a minor selection.
constexpr std::array<int, 3> kLengths{4, 6, 8};

// Throws with the token and its origin (a song id or a file name), so the build stops at the first
// bad token.
void requireUsable(std::string const& token, Mode mode, std::string const& where) {
    if (!isCorpusTokenUsable(token, mode)) throw std::runtime_error("unusable token " + token + " in " + where);
}

// of() sends Major to major and every other mode to minor.
struct ModeTables {
    ChordCorpusTables major;
    ChordCorpusTables minor;
    ChordCorpusTables& of(Mode mode) { return mode == Mode::Major ? major : minor; }
};

// Every song counts once, unlike jazz windows, which carry their song count.
std::vector<SourceProgression> progressions(std::vector<TokenSong> const& songs) {
    std::vector<SourceProgression> out;
    for (auto const& song : songs) out.push_back({song.tokens, song.mode, 1});
    return out;
}

// Templates chosen from a genre's source progressions by the settings of its row (Pop and Rock keep a
// window whose chords detect in its mode on another tonic, I bVII IV I reading as a major key on IV:
// the test the generator applies to its results).
GenreTemplates sourcedGenre(GenreDefinition const& row, std::vector<SourceProgression> const& progressions) {
    std::string const name(row.key);
    // 0xFFFF is the largest value a 16-bit index can hold, the width of the sourceIndex counter in
    // modalGenre.
    if (progressions.size() > 0xFFFF) throw std::runtime_error("too many source progressions for " + name);
    GenreTemplates genre{name, {}};
    // Within each length group, the major templates come first and the minor ones are appended
    // after them.
    for (int length : kLengths) {
        auto& group = genre.byLength[length];
        for (Mode mode : {Mode::Major, Mode::Minor}) {
            auto chosen = selectTemplates(progressions,
                                          {length, mode, row.templatesWanted, row.windowsAtStartOnly, row.modeTestOnly});
            group.insert(group.end(), chosen.begin(), chosen.end());
        }
    }
    return genre;
}

GenreTemplates modalGenre(std::string const& name, std::vector<ModalTemplate> const& modal) {
    GenreTemplates genre{name, {}};
    std::uint16_t index = 0;
    for (Mode mode : {Mode::Major, Mode::Minor}) {
        for (auto const& entry : modal) {
            // Only entries whose normalized genre equals this row's key and whose mode is the
            // current one; since modes form the outer loop, all major entries are numbered before
            // any minor one.
            if (normalizeCorpusNameKey(entry.line.genre) != name || entry.line.mode != mode) continue;
            ProgressionTemplate t;
            t.romans = entry.tokens;
            t.mode = mode;
            t.modeFamily = entry.line.modeFamily;
            t.subcategory = entry.line.subcategory;
            // One counter across the whole genre, not per length, so indices stay unique in the
            // genre.
            t.sourceIndex = index++;
            t.sourceRomans = entry.tokens;
            // Grouped by the template's own token count, so a modal line of 5 tokens lands in a
            // length-5 group even though 5 is not in kLengths.
            genre.byLength[static_cast<int>(entry.tokens.size())].push_back(std::move(t));
        }
    }
    return genre;
}

// For a group with 3 major and 2 minor templates of length 4, this gives " 4=3/2".
std::string groupReport(GenreTemplates const& genre) {
    std::string line = genre.name + ":";
    for (auto const& [length, templates] : genre.byLength) {
        std::size_t major = 0;
        for (auto const& t : templates) major += t.mode == Mode::Major ? 1 : 0;
        line += " " + std::to_string(length) + "=" + std::to_string(major) + "/" + std::to_string(templates.size() - major);
    }
    return line + " (length=major/minor)\n";
}

// A token that appears as a bigram's from has at least one follower in that mode.
std::set<std::string> tokensWithFollowers(ChordCorpusTables const& tables) {
    std::set<std::string> tokens;
    for (auto const& b : tables.bigrams) tokens.insert(tables.strings[b.from]);
    return tokens;
}

// Every template token must have followers in the chord corpus of its mode and read back to itself.
void checkTemplates(std::vector<GenreTemplates> const& genres, ModeTables const& tables) {
    std::set<std::string> const majorRows = tokensWithFollowers(tables.major);
    std::set<std::string> const minorRows = tokensWithFollowers(tables.minor);
    // Caches (token, mode) pairs that already passed roundTripsInMode, so each pair is tested
    // once; the followers lookup still runs for every occurrence.
    std::set<std::pair<std::string, Mode>> readsBack;
    for (auto const& genre : genres) {
        for (auto const& [length, templates] : genre.byLength) {
            for (auto const& t : templates) {
                for (auto const& token : t.romans) {
                    if (!(t.mode == Mode::Major ? majorRows : minorRows).contains(token)) {
                        throw std::runtime_error("template token without followers in its mode: " + token);
                    }
                    if (readsBack.contains({token, t.mode})) continue;
                    if (!roundTripsInMode(token, t.mode)) throw std::runtime_error("template token does not read back: " + token);
                    readsBack.insert({token, t.mode});
                }
            }
        }
    }
}

// A bigram row is one distinct from token; a trigram row is one distinct (previous, current) pair.
std::string tablesReport(std::string const& file, ChordCorpusTables const& tables, std::size_t bytes) {
    std::set<std::uint16_t> bigramRows;
    for (auto const& b : tables.bigrams) bigramRows.insert(b.from);
    std::set<std::pair<std::uint16_t, std::uint16_t>> trigramRows;
    for (auto const& t : tables.trigrams) trigramRows.insert({t.previous, t.current});
    return file + ": " + std::to_string(tables.strings.size()) + " tokens, " + std::to_string(bigramRows.size()) +
           " bigram rows with " + std::to_string(tables.bigrams.size()) + " entries, " +
           std::to_string(trigramRows.size()) + " trigram rows with " + std::to_string(tables.trigrams.size()) +
           " entries, " + std::to_string(bytes) + " bytes\n";
}

}  // namespace

BuiltCorpus buildCorpus(std::string const& dataDir) {
    auto const billboard = readTokenSongs(readTextFile(dataDir + "/billboard.txt"));
    auto const classical = readTokenSongs(readTextFile(dataDir + "/classical.txt"));
    auto const jazzCounts = readNgramCounts(readTextFile(dataDir + "/jazz-ngrams.txt"));
    auto const jazzWindows = readTokenWindows(readTextFile(dataDir + "/jazz-windows.txt"));
    auto const modal = tokenizeModalTemplates(readModalTemplates(readTextFile(dataDir + "/modal-templates.txt")));

    // All tokens are checked before any counting, so a failure names the song it came from.
    for (auto const* songs : {&billboard, &classical}) {
        for (auto const& song : *songs) {
            for (auto const& token : song.tokens) requireUsable(token, song.mode, song.id);
        }
    }
    // Tokens are scale-relative, so each jazz bigram is checked against the mode it was counted
    // in.
    for (Mode mode : {Mode::Major, Mode::Minor}) {
        for (auto const& [pair, count] : jazzCounts.of(mode).bigrams) {
            requireUsable(pair.first, mode, "jazz-ngrams.txt");
            requireUsable(pair.second, mode, "jazz-ngrams.txt");
        }
    }
    for (auto const& window : jazzWindows) {
        for (auto const& token : window.tokens) requireUsable(token, window.mode, "jazz-windows.txt");
    }

    // One chord corpus per mode, each from the sections (and modal templates) of that mode.
    ModeTables tables;
    for (Mode mode : {Mode::Major, Mode::Minor}) {
        std::vector<std::vector<std::string>> modalLists;
        for (auto const& entry : modal) {
            // Each modal entry becomes its own list, counted cyclically so that a loop's wrap from
            // last to first chord is counted too.
            if (entry.line.mode == mode) modalLists.push_back(entry.tokens);
        }
        // songSections groups each file's lines by section id, so counts never cross from one song
        // to the next.
        std::vector<WeightedCounts> const sources{
            {"billboard", 1.0, countSections(songSections(billboard, mode), false)},
            {"classical", 1.0, countSections(songSections(classical, mode), false)},
            {"jazz", 1.0, jazzCounts.of(mode)},
            {"modal", kModalWeight, countTokenLists(modalLists, true)},
        };
        tables.of(mode) = combineCounts(sources, kMinTrigramContext);
    }

    std::vector<SourceProgression> pop;
    std::vector<SourceProgression> rock;
    for (auto const& song : billboard) {
        (isRockSong(song.tokens, song.mode) ? rock : pop).push_back({song.tokens, song.mode, 1});
    }
    std::vector<SourceProgression> const classicalSongs = progressions(classical);
    std::vector<SourceProgression> jazz;
    // A window's count is the number of songs it was taken from, and it is passed along as that
    // progression's weight.
    for (auto const& window : jazzWindows) jazz.push_back({window.tokens, window.mode, window.count});

    // One template group per genre of the engine's table, in its order.
    std::vector<GenreTemplates> genres;
    // One group per row, in the table's own order.
    for (GenreDefinition const& row : genreDefinitions()) {
        switch (row.templateSource) {
            case GenreTemplateSource::BillboardPop: genres.push_back(sourcedGenre(row, pop)); break;
            case GenreTemplateSource::BillboardRock: genres.push_back(sourcedGenre(row, rock)); break;
            case GenreTemplateSource::ClassicalSongs: genres.push_back(sourcedGenre(row, classicalSongs)); break;
            case GenreTemplateSource::JazzWindows: genres.push_back(sourcedGenre(row, jazz)); break;
            case GenreTemplateSource::ModalTemplates: genres.push_back(modalGenre(std::string(row.key), modal)); break;
        }
    }
    // Throws before any image is built, so a failed check produces no output.
    checkTemplates(genres, tables);

    BuiltCorpus built;
    // Computed from the unscrambled tables of both modes.
    built.lookupCoverage = lookupCoverage(tables.major, tables.minor);
    built.chordCorpus = chordCorpusImage(tables.major);
    built.minorChordCorpus = chordCorpusImage(tables.minor);
    built.localCorpus = localCorpusImage(genres);
    // Both chord images are scrambled as CorpusFile::Chord; scrambling happens only after every
    // image is built.
    scrambleCorpusBytes(CorpusFile::Chord, built.chordCorpus);
    scrambleCorpusBytes(CorpusFile::Chord, built.minorChordCorpus);
    scrambleCorpusBytes(CorpusFile::LocalProgression, built.localCorpus);

    // The byte counts are those of the scrambled images, i.e. what ends up on disk.
    built.report += tablesReport("cc.bin", tables.major, built.chordCorpus.size());
    built.report += tablesReport("cc-minor.bin", tables.minor, built.minorChordCorpus.size());
    built.report += "pc.bin: " + std::to_string(built.localCorpus.size()) + " bytes; songs per genre: popedm " +
                    std::to_string(pop.size()) + ", rock " + std::to_string(rock.size()) + ", classical " +
                    std::to_string(classicalSongs.size()) + ", jazz windows " + std::to_string(jazz.size()) + "\n";
    for (auto const& genre : genres) {
        built.report += groupReport(genre);
        for (auto const& [length, templates] : genre.byLength) {
            for (auto const& t : templates) {
                // Each line is genre, length, mode and subcategory separated by tabs, then every
                // token followed by a space.
                built.templates += genre.name + '\t' + std::to_string(length) + '\t' + modeName(t.mode) + '\t' +
                                   t.subcategory + '\t';
                for (auto const& token : t.romans) built.templates += token + ' ';
                built.templates += '\n';
            }
        }
    }
    return built;
}

// The files are written only after buildCorpus has returned, so a data or validation error leaves
// all four untouched.
std::string buildCorpusFiles(std::string const& dataDir, std::string const& resourcesDir) {
    auto built = buildCorpus(dataDir);
    writeFile(resourcesDir + "/cc.bin", built.chordCorpus);
    writeFile(resourcesDir + "/cc-minor.bin", built.minorChordCorpus);
    writeFile(resourcesDir + "/pc.bin", built.localCorpus);
    writeFile(dataDir + "/lookup-coverage.txt", built.lookupCoverage);
    return built.report;
}

}  // namespace tonquill::corpus_tool
