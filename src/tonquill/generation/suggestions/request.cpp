/*
 * Answers a suggestions request by reading key, mode, surrounding chords and options from the JSON
 * into a SuggestionContext, then generating candidates from every generator. The candidates are
 * scored and deduplicated, and the last chord is removed. They are then either sorted and merged
 * by variant, or sorted and shuffled from a seed, before per-category normalising and capping.
 * Each survivor is voiced to MIDI notes and serialised. The order of the passes matters: merging
 * keeps the first of each variant, so it must follow the sort, and capping keeps the first entries
 * in list order, so it comes last. Every failure shown returns errorReply's empty-list reply; JSON
 * type errors propagate.
 */
#include "tonquill/generation/suggestions/request.hpp"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "tonquill/document/json_read.hpp"
#include "tonquill/document/request_id.hpp"
#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/suggestions/context_cache.hpp"
#include "tonquill/generation/suggestions/corpus_generator.hpp"
#include "tonquill/generation/suggestions/generators.hpp"
#include "tonquill/generation/suggestions/list_passes.hpp"
#include "tonquill/generation/suggestions/scoring.hpp"
#include "tonquill/generation/suggestions/shuffle.hpp"
#include "tonquill/generation/suggestions/types.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/minor_scale_inference.hpp"
#include "tonquill/theory/quality_family.hpp"
#include "tonquill/voicing/request_options.hpp"
#include "tonquill/voicing/voicing_midi.hpp"

namespace tonquill {

namespace {

using json = nlohmann::json;

// A member read with a default: absent gives the default, another JSON type throws the library's
// type error.
bool memberBool(json const& request, char const* key, bool fallback) {
    // A non-object request gives the fallback; a present member that is not a boolean makes
    // get<bool> throw.
    if (!request.is_object()) return fallback;
    auto const it = request.find(key);
    if (it == request.end()) return fallback;
    return it->get<bool>();
}

std::int32_t memberInt32(json const& request, char const* key, std::int32_t fallback) {
    auto const it = request.find(key);
    if (it == request.end()) return fallback;
    return readJsonInt32(*it);
}

std::string memberString(json const& request, char const* key, std::string fallback) {
    auto const it = request.find(key);
    if (it == request.end()) return fallback;
    return it->get<std::string>();
}

// A string member, else none; no type error.
std::optional<std::string> stringMember(json const& object, char const* key) {
    if (!object.is_object()) return std::nullopt;
    auto const it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<Chord> chordMember(json const& request, char const* key) {
    auto const text = stringMember(request, key);
    if (!text) return std::nullopt;
    return Chord::parse(*text);
}

// Every error reply carries an empty "suggestions" array next to the caller's members, plus the
// request id.
CoreReply errorReply(std::string const& requestId, json members) {
    members["suggestions"] = json::array();
    return CoreReply{"suggestions_result", attachRequestId(std::move(members), requestId)};
}

// Compares the parsed root, quality symbol and bass, so differently spelled texts for the same
// chord still match.
bool sameChord(Chord const& a, Chord const& b) {
    return a.root == b.root && a.quality.symbol == b.quality.symbol && a.bass == b.bass;
}

// A non-empty "shuffleSeed" text is hashed, so the same text replays the same shuffle. Otherwise
// the seed comes from the random device, and a non-string seed throws in memberString.
std::uint32_t shuffleSeedOf(json const& request) {
    std::string const text = memberString(request, "shuffleSeed", "");
    if (!text.empty()) return suggestionSeedHash(text);
    std::random_device device("/dev/urandom");
    return device();
}

// The generators are concatenated in a fixed order, and later passes such as dedupe compare
// earlier against later entries, so reordering these calls can change which duplicate survives.
std::vector<ChordSuggestion> generateAll(SuggestionContextCache const& cache, ChordCorpus const& corpus) {
    auto const& context = cache.context();
    std::vector<ChordSuggestion> list;
    auto const append = [&list](std::vector<ChordSuggestion> more) {
        std::move(more.begin(), more.end(), std::back_inserter(list));
    };
    append(generateSecondaryDominants(context));
    append(generateModalInterchange(context));
    append(generateTritoneSubs(context));
    append(generateDiminishedApproach(context));
    append(generateChromaticMediants(context));
    append(generateCorpusBased(cache, corpus));
    return list;
}

// Rounds to two decimals: 0.456 → 45.6 → 46 → 0.46.
double roundedScore(double score) { return std::round(score * 100.0) / 100.0; }

}  // namespace

void readSuggestionChordList(json const& value, std::vector<Chord>& out) {
    // A non-array value adds nothing; out is appended to and never cleared.
    if (!value.is_array()) return;
    for (auto const& element : value) {
        std::optional<std::string> symbol;
        // An element that is neither a string nor an object with a string "symbol" yields none and
        // is skipped, as is any symbol Chord::parse rejects.
        if (element.is_string()) symbol = element.get<std::string>();
        else symbol = stringMember(element, "symbol");
        if (!symbol) continue;
        if (auto chord = Chord::parse(*symbol)) out.push_back(std::move(*chord));
    }
}

std::string readSuggestionPosition(json const& request) {
    auto const it = request.find("position");
    if (it == request.end()) return "append";
    if (it->is_string()) return it->get<std::string>();
    // Numeric positions map by range: -3 → "append", 1 → "insert", 5 → "replace".
    std::int32_t const position = readJsonInt32(*it);
    return position <= 0 ? "append" : position == 1 ? "insert" : "replace";
}

bool readMergeVariants(json const& request, bool fallback) { return memberBool(request, "mergeVariants", fallback); }

CoreReply handleGetSuggestions(json const& request) { return handleGetSuggestions(request, processChordCorpora()); }

CoreReply handleGetSuggestions(json const& request, ModeChordCorpora const& corpora) {
    std::string const requestId = requestIdOf(request);
    // Only the major corpus is checked, although a minor key later uses the minor one.
    if (corpora.major().bigramRowCount() == 0) {
        return errorReply(requestId, {{"error", "The chord suggestion corpus failed to initialize"},
                                      {"code", "corpus_unavailable"}});
    }

    auto rootText = stringMember(request, "root");
    json const noKey;
    // A missing "key" binds to a null value, on which stringMember returns none, so the fallback
    // lookups below need no extra checks.
    json const& keyObject = request.is_object() && request.contains("key") ? request["key"] : noKey;
    if (!rootText) rootText = stringMember(keyObject, "root");
    if (!rootText) {
        return errorReply(requestId, {{"shuffleMode", memberBool(request, "shuffleMode", false)},
                                      {"error", "missing key context"},
                                      {"code", "missing_key_context"}});
    }
    // A top-level "mode" wins over "key.mode"; with neither, the mode is "major".
    std::string const modeText =
        stringMember(request, "mode").value_or(stringMember(keyObject, "mode").value_or("major"));
    auto const tonic = parsePitchClass(*rootText);
    if (!tonic) {
        return errorReply(requestId, {{"shuffleMode", memberBool(request, "shuffleMode", false)},
                                      {"error", "Invalid key root: " + *rootText}});
    }

    SuggestionContext context;
    context.key.tonic = *tonic;
    context.keyRootSpelling = extractRootSpellingToken(*rootText);
    // Only the exact text "minor" sets minor mode; the scale type moves off its default only for
    // "melodic" and may be changed again by inference below.
    if (modeText == "minor") {
        context.key.mode = Mode::Minor;
        if (memberString(request, "minorScaleType", "natural") == "melodic") {
            context.key.minorScaleType = MinorScaleType::Melodic;
        }
    }

    std::string spellingError;
    auto const spelling = parseDisplaySpellingOptions(request, context.key, *rootText, spellingError);
    if (!spelling) {
        return errorReply(requestId,
                          {{"shuffleMode", memberBool(request, "shuffleMode", false)}, {"error", spellingError}});
    }
    context.preferFlats = spelling->useFlats;
    context.simplifyAccidentals = spelling->simplifyAccidentals;

    // "prevChords" takes precedence; "context" is read only when "prevChords" is absent.
    if (request.contains("prevChords")) readSuggestionChordList(request["prevChords"], context.previousChords);
    else if (request.contains("context")) readSuggestionChordList(request["context"], context.previousChords);
    context.nextChord = chordMember(request, "nextChord");
    std::optional<Chord> const currentChord = chordMember(request, "currentChord");

    context.position = readSuggestionPosition(request);
    context.style = parseVoicingStyle(memberString(request, "voicingStyle", "closed")).value_or(VoicingStyle::Closed);
    context.shuffleMode = memberBool(request, "shuffleMode", false);
    bool const mergeVariants = readMergeVariants(request, true);

    // The minor scale type is inferred from the previous, current and next chords. The current
    // chord is otherwise used only to mark "isCurrent" in the reply.
    if (context.key.mode == Mode::Minor) {
        std::vector<ChordLike> chords;
        chords.reserve(context.previousChords.size() + 2);
        auto const add = [&chords](Chord const& c) { chords.push_back({c.root, c.quality.symbol, c.bass}); };
        for (auto const& chord : context.previousChords) add(chord);
        if (currentChord) add(*currentChord);
        if (context.nextChord) add(*context.nextChord);
        context.key.minorScaleType = inferMinorScaleType(context.key, chords, context.key.minorScaleType);
    }

    // The cache is built only once the context is final; every generator and the scorer read the
    // context through it.
    SuggestionContextCache const cache(context);
    ChordCorpus const& corpus = corpora.forMode(context.key.mode);
    std::vector<ChordSuggestion> list = generateAll(cache, corpus);
    // Each candidate is scored against the mode's corpus before any pass compares, sorts or
    // normalises scores.
    for (auto& suggestion : list) suggestion.score = scoreSuggestion(suggestion, cache, &corpus);
    dedupeDiminishedApproach(list, context);
    applyContextSubsumption(list, cache.averageToneCount());

    if (!context.previousChords.empty()) {
        Chord const& last = context.previousChords.back();
        // The last chord is never suggested back, whatever its category.
        removeCurrentChordSuggestions(list, last);
        if (context.shuffleMode) {
            // Sorted first, so the shuffle starts from score order; shuffle mode keeps the last
            // chord's variant family.
            sortSuggestionsByScore(list);
            {
                std::mt19937 engine(shuffleSeedOf(request));
                shuffleSmartSuggestions(list, engine, mergeVariants);
            }
        } else {
            // Without shuffle, smart suggestions in the last chord's variant family are also
            // removed. The list is then sorted so that merging keeps the highest-scored entry of
            // each variant.
            removeCurrentVariantFamily(list, last, chordVariantFamily(last.quality));
            sortSuggestionsByScore(list);
            if (mergeVariants) mergeSuggestionVariants(list);
        }
    } else {
        // With no previous chord nothing is removed; ordering follows the same shuffle or merge
        // choice.
        sortSuggestionsByScore(list);
        if (context.shuffleMode) {
                std::mt19937 engine(shuffleSeedOf(request));
                shuffleSmartSuggestions(list, engine, mergeVariants);
            }
        else if (mergeVariants) mergeSuggestionVariants(list);
    }
    // Normalising after ordering leaves the order alone; capping then keeps the first 30 smart and
    // 8 of each other category in the order just chosen.
    normalizeScoresPerCategory(list);
    capSuggestionsPerCategory(list);

    // Octave is clamped to 0..7 and transpose to ±48 semitones; drop_bass is the only voicing
    // option read from the request.
    int const octave = std::clamp(memberInt32(request, "octave", 4), 0, 7);
    bool const dropBass = memberBool(request, "drop_bass", false);
    int const transpose = std::clamp(memberInt32(request, "semitone_transpose", 0), -48, 48);
    VoicingOptions const options{0, dropBass, 0};
    for (auto& suggestion : list) {
        suggestion.notes = voiceChordToMidi(suggestion.chord, context.style, octave, options, transpose);
    }

    json items = json::array();
    for (auto const& s : list) {
        // One suggestion without display text fails the whole reply instead of being skipped.
        if (s.chord.text.empty()) {
            return errorReply(requestId, {{"shuffleMode", context.shuffleMode},
                                          {"mergeVariants", mergeVariants},
                                          {"error", "suggestion missing display symbol"},
                                          {"code", "invalid_suggestion_symbol"}});
        }
        json item{{"symbol", s.chord.text},
                  {"category", std::string(categoryId(s.category))},
                  {"label", s.label},
                  {"roman", s.roman},
                  {"score", roundedScore(s.score)},
                  {"notes", s.notes},
                  {"colorCategory", chordVariantFamily(s.chord.quality)},
                  {"isDiatonic", s.isDiatonic}};
        // "isCurrent" is written only when true; other items leave it out.
        if (currentChord && sameChord(s.chord, *currentChord)) item["isCurrent"] = true;
        items.push_back(std::move(item));
    }

    json payload{{"suggestions", std::move(items)},
                 {"shuffleMode", context.shuffleMode},
                 {"mergeVariants", mergeVariants}};
    // The seed is echoed only when it is a string.
    if (auto const it = request.find("shuffleSeed"); it != request.end() && it->is_string()) {
        payload["shuffleSeed"] = *it;
    }
    return CoreReply{"suggestions_result", attachRequestId(std::move(payload), requestId)};
}

}  // namespace tonquill
