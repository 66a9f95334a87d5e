/*
 * Builds one local progression from a genre's template pool. Templates of the requested length are
 * filtered by mode family, subcategory and, unless the key is automatic, by the mode inferred from
 * their roman tokens. One template is then picked at random or by debug sequence index. When the
 * temperature is above zero, its inner tokens may be swapped for chord-corpus followers under the
 * genre's rules. Finally every token is parsed and rendered in the generation key. A single
 * mt19937 engine, seeded once per request, makes every random choice in a fixed order.
 */
#include "tonquill/generation/local/progression_generator.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <random>
#include <string_view>

#include "tonquill/generation/corpus/chord_tone_letters.hpp"
#include "tonquill/generation/corpus/roman_tokens.hpp"
#include "tonquill/generation/local/generation_policy.hpp"
#include "tonquill/generation/local/genre.hpp"
#include "tonquill/generation/local/roman_display.hpp"
#include "tonquill/generation/local/substitution_follower.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/roman_mode_inference.hpp"
#include "tonquill/theory/roman_numeral_parse.hpp"

namespace tonquill {

namespace {

using Candidate = LocalProgressionCandidate;

// Pop + EDM offers at most three diatonic followers, plus one chromatic follower whose probability
// is at least 15 percent (0.15).
constexpr std::size_t kPopEdmDiatonicPoolSize = 3;
constexpr float kPopEdmChromaticMinimumPercent = 15.0f;
constexpr char kSharedRuleReason[] = "failed shared compatibility rules";

// In sequential debug mode the seed depends only on request fields, so the same request repeats
// its draws; otherwise four 32-bit words from the random device seed the engine.
std::mt19937 seededEngine(LocalProgressionRequest const& request) {
    if (request.debugSequential) return std::mt19937(sequentialGenerationSeed(request));
    std::random_device device("/dev/urandom");
    std::array<std::uint32_t, 4> words{};
    for (auto& word : words) word = static_cast<std::uint32_t>(device());
    std::seed_seq seeds(words.begin(), words.end());
    return std::mt19937(seeds);
}

// Draws an index from 0 to count - 1 inclusive; every caller guarantees count is not zero.
std::size_t uniformIndex(std::mt19937& engine, std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(engine);
}

// Proportional to the weights; all-zero weights (no sound corpus has them) fall back to uniform
// rather than handing the distribution a zero sum.
std::size_t weightedIndex(std::mt19937& engine, std::vector<double> const& weights) {
    double total = 0.0;
    for (double const w : weights) total += w;
    if (!(total > 0.0) || !std::isfinite(total)) return uniformIndex(engine, weights.size());
    return std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(engine);
}

// Scales one 32-bit draw by 2^-32, giving a value between 0 and 1 for the substitution chance.
float unitFromEngine(std::mt19937& engine) {
    return static_cast<float>(static_cast<std::uint32_t>(engine())) * 0x1p-32f;
}

// Positions are shown 1-based: index 2 prints as "position 3: ...".
std::string positionLine(std::size_t position, std::string_view what) {
    return "position " + std::to_string(position + 1) + ": " + std::string(what);
}

// Replaces inner tokens of `working` in place, drawing from the engine in the fixed order.
void substitute(std::vector<std::string>& working, std::vector<std::string> const& baseline, Candidate const& chosen,
                std::string const& genreKey, LocalProgressionCorpus const& templates, ChordCorpus const& chordCorpus,
                Key const& generationKey, float temperature, bool debugTrace, std::mt19937& engine,
                std::vector<std::string>& trace) {
    // The temperature is capped at 1, and a genre key missing from the table falls back to Plain
    // rules with the default follower limit.
    Mode const mode = generationKey.mode;
    float const t = std::min(temperature, 1.0f);
    GenreDefinition const* const genre = findGenre(genreKey);
    GenreRules const rules = genre != nullptr ? genre->rules : GenreRules::Plain;
    bool const popEdm = rules == GenreRules::PopEdm;
    bool const darkExotic = rules == GenreRules::DarkExotic;
    LocalProgressionCorpus::Vocabulary const* vocabulary =
        darkExotic ? templates.getVocabulary(genreKey, chosen.modeFamily, chosen.subcategory) : nullptr;
    int const followerLimit = genre != nullptr ? genre->followerLimit : kDefaultFollowerLimit;
    bool const tracing = darkExotic && debugTrace;

    // The context refers to `working` itself, so rules that read neighbouring tokens see
    // substitutions already made at earlier positions.
    SubstitutionFollowerContext context{working, 1, baseline, mode, rules, vocabulary, &chosen.modeFamily,
                                        &chosen.subcategory};
    // Light & Dreamy keeps the template's mode the way Dark & Exotic keeps its vocabulary.
    if (rules == GenreRules::LightDreamy) {
        context.modeTones = modeFamilyTones(chosen.modeFamily, chosen.subcategory);
        context.minorScaleType = generationKey.minorScaleType;
    }
    std::vector<std::string> accepted;
    std::vector<double> weights;
    std::vector<std::string> pool;  // Pop + EDM: up to three diatonic followers then one chromatic
    std::string reason;

    // Only inner positions are touched, so the first and last tokens of the template always stay
    // as written. The chance draw happens before the corpus lookup at each position, and this
    // keeps the order of draws fixed.
    for (std::size_t i = 1; i + 1 < working.size(); ++i) {
        if (darkExotic && isFlatTwoRoman(working[i])) continue;
        if (!local_generation_policy::shouldAttemptSubstitution(t, unitFromEngine(engine))) continue;

        // Followers are looked up from the token now at the previous position, which may itself
        // have been substituted a moment earlier.
        CorpusTransitionList const followers = chordCorpus.getFollowing(working[i - 1], followerLimit);
        if (followers.empty()) {
            if (tracing) trace.push_back(positionLine(i, "no following-chord candidates"));
            continue;
        }

        context.position = i;
        accepted.clear();
        weights.clear();
        pool.clear();
        std::string chromatic;
        std::map<std::string, std::size_t> tally;
        for (auto const& [follower, probability] : followers) {
            reason.clear();
            if (!evaluateSubstitutionFollower(follower, context, tracing ? &reason : nullptr)) {
                // The tally is kept only while tracing; a rejection that gives no reason is
                // counted under the shared-rule text.
                if (tracing) ++tally[reason.empty() ? std::string(kSharedRuleReason) : reason];
                continue;
            }
            accepted.push_back(follower);
            // Negative probabilities count as weight 0 for the Dark & Exotic weighted pick.
            weights.push_back(static_cast<double>(std::max(probability, 0.0f)));
            if (!popEdm) continue;
            // Our tokens write accidentals as glyphs (♭VII), so the test must read them.
            if (hasChromaticPrefix(follower)) {
                // Only the first chromatic follower that clears the threshold is kept. For
                // example, with IV 0.4, V 0.3, ♭VII 0.2, vi 0.1 and ii 0.05, all accepted, the
                // pool becomes IV, V, vi, ♭VII.
                if (probability * 100.0f >= kPopEdmChromaticMinimumPercent && chromatic.empty()) chromatic = follower;
            } else if (pool.size() < kPopEdmDiatonicPoolSize) {
                pool.push_back(follower);
            }
        }
        if (!chromatic.empty()) pool.push_back(chromatic);

        // If Pop + EDM accepted only chromatic followers below the threshold, its pool is empty,
        // and it falls back to a uniform pick over everything accepted.
        if (popEdm && !pool.empty()) {
            working[i] = pool[uniformIndex(engine, pool.size())];
        } else if (!accepted.empty()) {
            std::size_t const pick =
                darkExotic ? weightedIndex(engine, weights) : uniformIndex(engine, accepted.size());
            working[i] = accepted[pick];
        } else if (tracing) {
            // Because std::map sorts its keys, the reasons print in alphabetical order, for
            // example "position 3: no eligible candidate (failed shared compatibility rules=2,
            // ...)".
            std::string line = positionLine(i, "no eligible candidate");
            if (!tally.empty()) {
                line += " (";
                bool first = true;
                for (auto const& [text, count] : tally) {
                    if (!first) line += ", ";
                    first = false;
                    line += text + "=" + std::to_string(count);
                }
                line += ")";
            }
            trace.push_back(std::move(line));
        }
    }
}

// The memo is reused only while it holds the same pool object and the same number of entries;
// otherwise the mode of every template is inferred again.
std::vector<Mode> const& templateModes(LocalProgressionCorpus::CandidateList const& pool, TemplateModeMemo& memo) {
    if (memo.pool == &pool && memo.modes.size() == pool.size()) return memo.modes;
    memo.pool = &pool;
    memo.modes.clear();
    memo.modes.reserve(pool.size());
    for (auto const& candidate : pool) memo.modes.push_back(inferRomanModeDetailed(candidate.romans).mode);
    return memo.modes;
}

// Formats each side of the first '/' on its own, so a secondary token keeps its slash between the
// two formatted parts.
std::string displayRoman(std::string const& token) {
    auto const slash = token.find('/');
    if (slash == std::string::npos) return formatRomanForDisplay(token);
    return formatRomanForDisplay(token.substr(0, slash)) + "/" + formatRomanForDisplay(token.substr(slash + 1));
}

void stopOnToken(LocalProgressionResult& result, std::string const& token, char const* message) {
    // The chords are cleared so that a progression which stopped partway is never returned
    // alongside the error.
    result.chords.clear();
    result.stoppedOnInvalidToken = true;
    result.invalidToken = token;
    result.invalidTokenMessage = message;
}

}  // namespace

// An empty filter matches every value; a non-empty filter never matches an empty value.
bool namesMatchNormalized(std::string const& filter, std::string const& value) {
    if (filter.empty()) return true;
    if (value.empty()) return false;
    return normalizeNameKey(filter) == normalizeNameKey(value);
}

std::string keyRootNameForPreference(SpellingPreference preference, PitchClass pc) {
    // Reduces the pitch class modulo 12 so that it always indexes inside the twelve-entry name
    // tables.
    pc %= 12;
    switch (preference) {
        case SpellingPreference::Flats:
            return std::string(kFlatNoteNames[pc]);
        case SpellingPreference::Sharps:
            return std::string(kSharpNoteNames[pc]);
        case SpellingPreference::Fifths:
            break;
    }
    // Fifths, and any other value: flats but F#.
    return std::string(pc == 6 ? kSharpNoteNames[pc] : kFlatNoteNames[pc]);
}

std::string automaticKeyRootName(SpellingPreference preference, Key const& key) {
    bool const tableChoice = preference == SpellingPreference::Flats || preference == SpellingPreference::Sharps;
    // Only Fifths and other non-table preferences for a minor key take the name from key.name(),
    // cut at its first space.
    if (tableChoice || key.mode != Mode::Minor) return keyRootNameForPreference(preference, key.tonic);
    std::string name = key.name();
    name.resize(name.find(' '));
    return name;
}

// Each byte of genre, mode family and subcategory, then the length and then the sequence index
// (negative treated as 0), is XORed into h, and h is multiplied by kPrime modulo 2^32.
std::uint32_t sequentialGenerationSeed(LocalProgressionRequest const& request) {
    constexpr std::uint32_t kPrime = 16777619u;
    std::uint32_t h = 2166136261u;
    for (std::string const* text : {&request.genre, &request.modeFamily, &request.subcategory}) {
        for (char const c : *text) h = (h ^ static_cast<std::uint8_t>(c)) * kPrime;
    }
    h = (h ^ static_cast<std::uint32_t>(request.length)) * kPrime;
    h = (h ^ static_cast<std::uint32_t>(std::max(request.debugSequenceIndex, 0))) * kPrime;
    return h;
}

LocalProgressionResult CorpusRandomGenerator::generate(LocalProgressionRequest const& request,
                                                       ChordCorpus const& chordCorpus, float temperature) const {
    // Uses the process-wide template corpus; there is no memo, so template modes are inferred anew
    // on each call.
    return generateFrom(request, chordCorpus, g_localProgressionCorpus, temperature);
}

LocalProgressionResult CorpusRandomGenerator::generateFrom(LocalProgressionRequest const& request,
                                                           ModeChordCorpora const& chordCorpora,
                                                           LocalProgressionCorpus const& templates,
                                                           float temperature, TemplateModeMemo* memo) const {
    LocalProgressionResult result;
    // Each early return gives a result with no chords and stoppedOnInvalidToken false: no corpus
    // loaded, no pool for this genre and length, or no template left after filtering.
    if (templates.pools().empty()) return result;
    std::string const genreKey = normalizeNameKey(request.genre);
    auto const* pool = templates.getPool(genreKey, request.length);
    if (pool == nullptr || pool->empty()) return result;

    std::mt19937 engine = seededEngine(request);

    TemplateModeMemo ownMemo;
    // With an automatic key, mode filtering is skipped and no memo is used. A caller that passes
    // the same memo across several calls avoids inferring the modes again.
    std::vector<Mode> const* modes = request.autoKey ? nullptr : &templateModes(*pool, memo ? *memo : ownMemo);
    std::vector<Candidate const*> eligible;
    eligible.reserve(pool->size());
    for (std::size_t i = 0; i < pool->size(); ++i) {
        Candidate const& candidate = (*pool)[i];
        if (!namesMatchNormalized(request.modeFamily, candidate.modeFamily)) continue;
        if (!namesMatchNormalized(request.subcategory, candidate.subcategory)) continue;
        if (modes != nullptr && (*modes)[i] != request.key.mode) continue;
        eligible.push_back(&candidate);
    }
    if (eligible.empty()) return result;

    // Sequential debug picks by index modulo the eligible count: index 7 with 3 eligible templates
    // picks eligible[1]. The engine is still used afterwards for substitution.
    std::size_t const index = request.debugSequential
                                  ? static_cast<std::size_t>(std::max(request.debugSequenceIndex, 0)) % eligible.size()
                                  : uniformIndex(engine, eligible.size());
    Candidate const& chosen = *eligible[index];

    result.modeFamily = chosen.modeFamily;
    result.subcategory = chosen.subcategory;
    result.debugTrace = request.debugTrace;
    if (request.debugTrace) {
        result.candidateIndex = index;
        result.candidateCount = eligible.size();
        result.poolIndex = chosen.index;
        result.sourceIndex = chosen.sourceIndex;
        result.sourceLength = chosen.sourceLength;
        result.selectedRoman = chosen.romans;
        result.sourceRoman = chosen.sourceRomans.empty() ? chosen.romans : chosen.sourceRomans;
    }

    Key generationKey{request.key.tonic, request.key.mode, request.key.minorScaleType};
    // An automatic key takes the mode inferred from the chosen template. Its minor scale type
    // comes from the template when the template sets one, and from the inference otherwise.
    if (request.autoKey) {
        RomanModeInference const inferred = inferRomanModeDetailed(chosen.romans);
        generationKey.mode = inferred.mode;
        generationKey.minorScaleType = chosen.minorScaleType.value_or(inferred.minorScaleType);
    }
    // A major key always carries Natural, whatever the request or inference gave.
    if (generationKey.mode == Mode::Major) generationKey.minorScaleType = MinorScaleType::Natural;

    std::vector<std::string> const& baseline = chosen.romans;
    std::vector<std::string> working = chosen.romans;
    std::vector<std::string> trace;
    ChordCorpus const& chordCorpus = chordCorpora.forMode(generationKey.mode);
    // Substitution needs a positive temperature, at least two tokens and a corpus with bigram
    // rows; a two-token template has no inner position to change in any case.
    if (temperature > 0.0f && baseline.size() >= 2 && chordCorpus.bigramRowCount() != 0) {
        substitute(working, baseline, chosen, genreKey, templates, chordCorpus, generationKey, temperature,
                   request.debugTrace, engine, trace);
    }
    if (request.debugTrace) {
        result.substitutionTrace = std::move(trace);
        // Compares against the template itself, so a swap that landed back on the same token does
        // not count as substituted.
        result.substituted = working != chosen.romans;
        result.generatedRoman = working;
    }

    // The root spelling comes from the preference when the key is automatic, and otherwise from
    // the leading token of the requested root spelling.
    RomanAnalysisKey const analysisKey{
        generationKey, request.autoKey ? automaticKeyRootName(request.spellingPreference, generationKey)
                                       : extractRootSpellingToken(request.keyRootSpelling)};
    result.chords.reserve(working.size());
    for (auto const& token : working) {
        auto const parsed = parseExtendedRomanDetailed(token, generationKey);
        if (!parsed) {
            stopOnToken(result, token, "Local progression corpus contains an unsupported roman token");
            return result;
        }
        auto const preferFlats = romanTokenSpellingPreference(token);
        // The rendering is used here only as a check that the chord has a function in the key; the
        // item stores the parsed chord and the display roman.
        if (!renderDerivedChordForKey(parsed->chord, analysisKey, request.simplifyAccidentals, preferFlats,
                                      chordToneBassPlacement(parsed->chord, analysisKey, preferFlats))) {
            stopOnToken(result, token, "Local progression corpus contains a roman token with no analyzable function");
            return result;
        }
        result.chords.push_back({parsed->chord.root, parsed->chord.quality, parsed->chord.bass, displayRoman(token)});
    }
    // The key is set only after every token has rendered, so a stopped result keeps its default
    // key.
    result.key = generationKey;
    return result;
}

}  // namespace tonquill
