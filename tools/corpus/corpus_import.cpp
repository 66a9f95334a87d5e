/*
 * Imports the three raw sources into the data/corpus text files. tokenize turns each imported song
 * or section into token lines through songTokenRuns and totals them for the file header. Billboard
 * and classical lines are written per song; jazz is written only as per-mode n-gram counts and as
 * merged 8-token windows. songSections regroups token lines by the id before '@', which is what
 * the counting in both this stage and the build stage relies on.
 */
#include "corpus/corpus_import.hpp"

#include <set>

#include "corpus/chord_corpus_builder.hpp"
#include "corpus/corpus_data_files.hpp"
#include "corpus/file_io.hpp"
#include "corpus/song_tokens.hpp"
#include "corpus/source_import.hpp"
#include "tonquill/theory/roman_mode_inference.hpp"

namespace tonquill::corpus_tool {
namespace {

// Window length; readTokenWindows accepts at most 8 tokens.
constexpr std::size_t kJazzWindow = 8;

struct ImportedSource {
    SourceSummary summary;
    std::vector<TokenSong> runs;
};

// chordsDropped starts from the import's own count before songTokenRuns is given it; sections
// counts one per imported song or section.
ImportedSource tokenize(std::string name, std::vector<SourceSong> const& songs, ImportNotes const& notes) {
    ImportedSource result;
    result.summary.name = std::move(name);
    result.summary.songsRead = notes.songsRead;
    result.summary.songsSkipped = notes.songsSkipped;
    result.summary.chordsDropped = notes.chordsDropped;
    result.summary.sections = songs.size();
    for (auto const& song : songs) {
        auto const runs = songTokenRuns(song, result.summary.chordsDropped);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // A song "x" with 3 runs gives "x@1", "x@2" and "x@3"; a single run keeps "x", and
            // sectionOf strips the suffix again.
            std::string id = runs.size() == 1 ? song.id : song.id + "@" + std::to_string(i + 1);
            result.summary.tokens += runs[i].tokens.size();
            result.runs.push_back({std::move(id), song.keyRoot, song.mode, runs[i].tokens});
        }
    }
    result.summary.runs = result.runs.size();
    return result;
}

// At most two windows of 8 tokens per jazz song, each starting on the tonic chord and in the
// song's mode; songs of 8 tokens or fewer give none, so no whole progression is kept.
void collectJazzWindows(TokenSong const& run, std::map<std::pair<Mode, std::vector<std::string>>, std::uint64_t>& windows) {
    if (run.tokens.size() <= kJazzWindow) return;
    std::size_t taken = 0;
    std::size_t nextFree = 0;
    // Windows never overlap: with 20 tokens and tonic chords at 0, 3 and 9, window 0..7 is taken,
    // start 3 is skipped because nextFree is 8, and 9..16 is the second and last window.
    for (std::size_t start = 0; start + kJazzWindow <= run.tokens.size() && taken < 2; ++start) {
        if (start < nextFree || !isTonicToken(run.tokens[start], run.mode == Mode::Minor)) continue;
        std::vector<std::string> window(run.tokens.begin() + static_cast<std::ptrdiff_t>(start),
                                        run.tokens.begin() + static_cast<std::ptrdiff_t>(start + kJazzWindow));
        // The window must also read as the run's mode on its own, or it is skipped.
        if (inferRomanModeDetailed(window).mode != run.mode) continue;
        // Keyed by mode and tokens, so identical windows from different songs merge and the count
        // becomes the number of windows taken.
        ++windows[{run.mode, std::move(window)}];
        ++taken;
        nextFree = start + kJazzWindow;
    }
}

std::string summaryHeader(SourceSummary const& s) {
    return "songs read " + std::to_string(s.songsRead) + ", left out " + std::to_string(s.songsSkipped) +
           ", key sections " + std::to_string(s.sections) + ", token lines " + std::to_string(s.runs) + ", tokens " +
           std::to_string(s.tokens) + ", chords without a usable token " + std::to_string(s.chordsDropped);
}

}  // namespace

// "song@2" gives "song"; an id without '@' is returned whole, since find returns npos.
std::string sectionOf(std::string const& lineId) { return lineId.substr(0, lineId.find('@')); }

// Only adjacent lines with the same section id join one section; lines of the other mode are
// skipped without ending the current section.
std::vector<TokenSection> songSections(std::vector<TokenSong> const& lines, Mode mode) {
    std::vector<TokenSection> sections;
    std::string current;  // the section of sections.back()
    for (auto const& line : lines) {
        if (line.mode != mode) continue;
        std::string section = sectionOf(line.id);
        if (sections.empty() || section != current) {
            sections.emplace_back();
            current = std::move(section);
        }
        sections.back().push_back(line.tokens);
    }
    return sections;
}

// In major, "I" and "I7" are tonic but "IV" and "III" are not; in minor, "i" counts but "ii" and
// "iv" do not; any slash chord is rejected.
bool isTonicToken(std::string const& token, bool minor) {
    if (token.find('/') != std::string::npos) return false;
    std::string_view const numeral = minor ? "i" : "I";
    if (!token.starts_with(numeral)) return false;
    if (token.size() == 1) return true;
    char const next = token[1];
    return next != 'I' && next != 'V' && next != 'i' && next != 'v';
}

// Summaries are returned in the order billboard, classical, jazz.
std::vector<SourceSummary> importCorpusSources(std::string const& sourcesDir, std::string const& dataDir) {
    std::vector<SourceSummary> summaries;

    ImportNotes billboardNotes;
    auto const billboard = tokenize("billboard", importBillboard(readTextFile(sourcesDir + "/billboard-salami-chords.txt"), billboardNotes), billboardNotes);
    writeFile(dataDir + "/billboard.txt",
              writeTokenSongs("McGill Billboard (CC0): one line per song or key section: id, key, corpus tokens.\n" +
                                  summaryHeader(billboard.summary),
                              billboard.runs));
    summaries.push_back(billboard.summary);

    ImportNotes classicalNotes;
    auto const classical = tokenize("classical", importRomanText(readTextFile(sourcesDir + "/classical-romantext.txt"), classicalNotes), classicalNotes);
    writeFile(dataDir + "/classical.txt",
              writeTokenSongs("When in Rome (CC BY-SA 4.0; NC-licensed files left out): one line per key section: "
                              "source file#section, key, corpus tokens.\n" + summaryHeader(classical.summary),
                              classical.runs));
    summaries.push_back(classical.summary);

    ImportNotes jazzNotes;
    auto const jazz = tokenize("jazz", importJazzStandards(readTextFile(sourcesDir + "/jazz-standards.txt"), jazzNotes), jazzNotes);
    ModeNgramCounts counts;
    // Counted per section with each distinct n-gram at most once, so a jazz count is the number of
    // sections containing that step.
    for (Mode mode : {Mode::Major, Mode::Minor}) counts.of(mode) = countSections(songSections(jazz.runs, mode), false);
    std::map<std::pair<Mode, std::vector<std::string>>, std::uint64_t> windowCounts;
    for (auto const& run : jazz.runs) collectJazzWindows(run, windowCounts);
    writeFile(dataDir + "/jazz-ngrams.txt",
              writeNgramCounts("Jazz Chord Progressions Corpus: bigram (mode, a, b, count) and trigram (mode, a, b, c, count)\n"
                               "counts: the number of songs of that mode in which the step occurs (once per song,\n"
                               "however often it is played); no titles, composers or progressions.\n" +
                                   summaryHeader(jazz.summary),
                               counts));
    std::vector<TokenWindow> windows;
    // Windows are written in map order: all major before minor, then by tokens.
    for (auto const& [key, count] : windowCounts) windows.push_back({key.first, count, key.second});
    writeFile(dataDir + "/jazz-windows.txt",
              writeTokenWindows("Jazz Chord Progressions Corpus: windows of 8 tokens starting on the tonic, at most two per\n"
                                "song, sorted and merged (mode, number of songs, tokens).",
                                windows));
    summaries.push_back(jazz.summary);
    return summaries;
}

}  // namespace tonquill::corpus_tool
