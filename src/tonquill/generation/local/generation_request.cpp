/*
 * Handles a local progression generation request, from the raw JSON to a typed reply. Member
 * checks, key configuration and lock context are validated in that order before the corpora are
 * used. The generator then runs up to kLocalGenerationAttempts times, preferring a result that is
 * new to the shared recent-results record and, for a manual key, one whose detected mode matches.
 * The accepted chords are merged with the locked slots, the reply key is named and spelled, and
 * the items are rendered. Each failure becomes a local_progression_error reply carrying the
 * request id.
 */
#include "tonquill/generation/local/generation_request.hpp"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tonquill/document/json_number.hpp"
#include "tonquill/document/request_id.hpp"
#include "tonquill/document/sendable_text.hpp"
#include "tonquill/generation/local/generation_config.hpp"
#include "tonquill/generation/local/generation_output.hpp"
#include "tonquill/generation/local/lock_context.hpp"
#include "tonquill/generation/local/progression_generator.hpp"
#include "tonquill/voicing/request_options.hpp"

namespace tonquill {

namespace {

constexpr char kErrorType[] = "local_progression_error";
constexpr char kDefaultGenre[] = "Pop + EDM";
constexpr float kDefaultTemperature = 0.25f;
constexpr char kTemperatureRange[] = "temperature must be between 0 and 1";
constexpr char kSequenceIndexRule[] = "debug_sequence_index must be a non-negative integer";

// error and message carry the same text; the code member is left out when none is given.
CoreReply errorReply(std::string const& message, std::optional<char const*> code, std::string const& requestId) {
    nlohmann::json payload = {{"error", message}, {"message", message}};
    if (code) payload["code"] = *code;
    return {kErrorType, attachRequestId(std::move(payload), requestId)};
}

// The request members checked before any key or corpus work.
struct CheckedMembers {
    // These defaults stand for members the request omits.
    std::string genre = kDefaultGenre;
    std::int32_t length = 4;
    float temperature = kDefaultTemperature;
    std::string modeFamily;
    std::string subcategory;
    bool debugTrace = false;
    bool debugSequential = false;
    std::int32_t debugSequenceIndex = 0;
};

// A double narrowed to float only when it fits: narrowing a value beyond the float range is undefined.
std::optional<float> temperatureOf(nlohmann::json const& value) {
    // get<double> also reads an integer JSON number, so 1 becomes 1.0. A value such as 1e300 is
    // refused before the cast, and the 0 to 1 range is checked on the narrowed float.
    double const wide = value.get<double>();
    if (std::isnan(wide) || std::fabs(wide) > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::nullopt;
    }
    float const narrow = static_cast<float>(wide);
    if (!std::isfinite(narrow) || narrow < 0.0f || narrow > 1.0f) return std::nullopt;
    return narrow;
}

bool exceedsInt32(nlohmann::json const& value) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // An unsigned number is compared as uint64 so that values above the int64 range are not
    // misread; all others go through int64.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() > static_cast<std::uint64_t>(kMax);
    return value.get<std::int64_t>() > kMax;
}

// The first failing check's message, or nothing.
std::optional<std::string> checkMembers(nlohmann::json const& request, CheckedMembers& out) {
    // Checks run in a fixed order and stop at the first failure, so a request with two bad members
    // reports only the first. Absent members keep their defaults.
    auto const end = request.end();
    if (auto it = request.find("genre"); it != end) {
        if (!it->is_string() || it->get_ref<std::string const&>().empty()) return "genre must be a non-empty string";
        out.genre = it->get<std::string>();
    }
    if (auto it = request.find("length"); it != end) {
        // is_number_integer is false for a float such as 6.0, even though its value would be
        // allowed.
        if (!it->is_number_integer()) return "length must be an integer";
        out.length = jsonNumberToInt32(*it);
        if (out.length != 4 && out.length != 6 && out.length != 8) return "length must be 4, 6, or 8";
    }
    if (auto it = request.find("temperature"); it != end) {
        // Integers and floats are both accepted; every out-of-range, infinite or NaN value gets
        // the same range message.
        if (!it->is_number()) return "temperature must be a number";
        auto const temperature = temperatureOf(*it);
        if (!temperature) return kTemperatureRange;
        out.temperature = *temperature;
    }
    // Both texts accept an empty string.
    for (auto [name, target] : {std::pair{"modeFamily", &out.modeFamily}, std::pair{"subcategory", &out.subcategory}}) {
        if (auto it = request.find(name); it != end) {
            if (!it->is_string()) return std::string(name) + " must be a string";
            *target = it->get<std::string>();
        }
    }
    for (auto [name, target] : {std::pair{"debug_trace", &out.debugTrace},
                                std::pair{"debug_sequential", &out.debugSequential}}) {
        if (auto it = request.find(name); it != end) {
            if (!it->is_boolean()) return std::string(name) + " must be a boolean";
            *target = it->get<bool>();
        }
    }
    if (auto it = request.find("debug_sequence_index"); it != end) {
        if (!it->is_number_integer()) return kSequenceIndexRule;
        out.debugSequenceIndex = jsonNumberToInt32(*it);
        if (out.debugSequenceIndex < 0) return kSequenceIndexRule;
        // The index is held in 32 bits; a wider one would silently pick another template.
        if (exceedsInt32(*it)) return "debug_sequence_index must be at most 2147483647";
    }
    return std::nullopt;
}

// Corpus strings as a reply quotes them: the corpus keeps them as stored, and a byte that is not
// UTF-8 is shown as U+FFFD, so the reply can be sent.
std::string quotedCorpusText(std::string const& text) { return replaceInvalidUtf8(text); }

nlohmann::json quotedCorpusTexts(std::vector<std::string> const& texts) {
    nlohmann::json quoted = nlohmann::json::array();
    for (std::string const& text : texts) quoted.push_back(quotedCorpusText(text));
    return quoted;
}

nlohmann::json corpusReport(LocalProgressionResult const& result, bool sequential) {
    // Each index is reported zero-based and again as a one-based number. The pool and source
    // values are widened to uint64 before the addition. Every corpus string passes through
    // quotedCorpusText.
    return {
        {"candidateIndex", result.candidateIndex},
        {"candidateNumber", result.candidateIndex + 1},
        {"candidateCount", result.candidateCount},
        {"poolIndex", static_cast<std::uint64_t>(result.poolIndex)},
        {"poolNumber", static_cast<std::uint64_t>(result.poolIndex) + 1},
        {"sourceIndex", static_cast<std::uint64_t>(result.sourceIndex)},
        {"sourceNumber", static_cast<std::uint64_t>(result.sourceIndex) + 1},
        {"sourceLength", static_cast<std::uint64_t>(result.sourceLength)},
        {"selectedRoman", quotedCorpusTexts(result.selectedRoman)},
        {"generatedRoman", quotedCorpusTexts(result.generatedRoman)},
        {"sourceRoman", quotedCorpusTexts(result.sourceRoman)},
        {"substituted", result.substituted},
        {"substitutionTrace", quotedCorpusTexts(result.substitutionTrace)},
        {"sequential", sequential},
    };
}

// Compares the mode that Key::detect finds in the generated chords with the mode the generator
// reported. The handler asks only for manual keys.
bool detectedModeDiffers(LocalProgressionResult const& result) {
    std::vector<ChordLike> chords;
    chords.reserve(result.chords.size());
    for (auto const& chord : result.chords) chords.push_back({chord.root, chord.quality, chord.bass});
    return Key::detect(chords).mode != result.key.mode;
}

// Locked rests alone do not count, so the reply key is re-detected only when a real chord is
// locked.
bool hasLockedChord(LocalLockContext const& lockContext) {
    for (auto const& slot : lockContext.slots) {
        if (!slot.isRest) return true;
    }
    return false;
}

LocalProgressionRequest generatorRequest(CheckedMembers const& members, LocalGenerationConfig const& config,
                                         std::string const& requestId) {
    LocalProgressionRequest request;
    request.genre = members.genre;
    request.length = members.length;
    request.autoKey = config.autoKey;
    request.key = config.key;
    request.requestId = requestId;
    request.keyRootSpelling = config.keyRootSpelling;
    request.spellingPreference = config.spellingPreference;
    request.simplifyAccidentals = config.simplifyAccidentals;
    request.modeFamily = members.modeFamily;
    request.subcategory = members.subcategory;
    request.debugTrace = members.debugTrace;
    request.debugSequential = members.debugSequential;
    request.debugSequenceIndex = members.debugSequenceIndex;
    return request;
}

}  // namespace

// Function-local static, so every call through the one-argument handler shares one record of
// recent results for the whole process.
RecentLocalResults& processRecentLocalResults() {
    static RecentLocalResults recent;
    return recent;
}

CoreReply handleGenerateLocalProgression(nlohmann::json const& request) {
    return handleGenerateLocalProgression(
        request, {processChordCorpora(), g_localProgressionCorpus, processRecentLocalResults()});
}

CoreReply handleGenerateLocalProgression(nlohmann::json const& request, LocalGenerationSources const& sources) {
    // Read first so that every error reply, including those from the member checks, can carry the
    // id.
    std::string const requestId = requestIdOf(request);
    if (!request.is_object()) (void)request.value("genre", std::string());  // the library's type error 306
    auto const invalidRequest = [&requestId](std::string const& message) {
        return errorReply(message, "invalid_request", requestId);
    };

    CheckedMembers members;
    if (auto const problem = checkMembers(request, members)) return invalidRequest(*problem);

    std::string error;
    auto const config = resolveLocalGenerationConfig(request, error);
    if (!config) return invalidRequest(error);
    LocalLockContext lockContext;
    if (!readLocalLockContext(request, lockContext, error)) return errorReply(error, "invalid_lock_context", requestId);
    // An empty major bigram table or an empty template pool list means the corpora did not load.
    // This runs after request validation, so a malformed request is still reported as
    // invalid_request.
    if (sources.chordCorpora.major().bigramRowCount() == 0 || sources.templates.pools().empty()) {
        return errorReply("The progression corpora failed to initialize", "corpus_unavailable", requestId);
    }

    // Built on first use and shared by all later requests; generateFrom is called on this const
    // object.
    static CorpusRandomGenerator const generator;
    LocalProgressionRequest const generation = generatorRequest(members, *config, requestId);
    LocalProgressionResult result;
    // The memo lives for this request only and is handed to every attempt.
    TemplateModeMemo modeMemo;
    bool accepted = false;
    for (int attempt = 1; attempt <= kLocalGenerationAttempts && !accepted; ++attempt) {
        result = generator.generateFrom(generation, sources.chordCorpora, sources.templates, members.temperature,
                                        &modeMemo);
        // A malformed corpus token ends the request at once, on any attempt. The reply carries the
        // genre, the length and the offending token but no code member. Here the corpus report
        // depends only on the result's own debugTrace flag.
        if (result.stoppedOnInvalidToken) {
            std::string const message = result.invalidTokenMessage.empty()
                                            ? std::string("Malformed local progression corpus candidate")
                                            : quotedCorpusText(result.invalidTokenMessage);
            nlohmann::json payload = {{"error", message},
                                      {"message", message},
                                      {"genre", canonicalGenreName(members.genre)},
                                      {"length", members.length},
                                      {"invalid_token", quotedCorpusText(result.invalidToken)}};
            if (result.debugTrace) payload["corpus"] = corpusReport(result, members.debugSequential);
            return {kErrorType, attachRequestId(std::move(payload), requestId)};
        }
        // An empty result uses up an attempt; if the last attempt is also empty, nothing is
        // accepted.
        if (result.chords.empty()) continue;
        std::string const signature = localResultSignature(result.chords);
        bool const seen = sources.recentResults.contains(signature);
        bool const modeDiffers = !config->autoKey && detectedModeDiffers(result);
        // A repeated or mode-changed result is retried, but on the final attempt it is accepted
        // anyway, so only empty results can exhaust the loop.
        if (attempt < kLocalGenerationAttempts && (seen || modeDiffers)) continue;
        // Recording the signature makes later requests treat this result as seen.
        sources.recentResults.accept(signature);
        accepted = true;
    }
    if (!accepted) return errorReply("Could not generate progression", std::nullopt, requestId);

    Key replyKey = result.key;
    std::vector<LocalProgressionItem> merged;
    try {
        std::vector<LocalProgressionItem> items = chordsFromGeneratedEntries(result.chords);
        // For an automatic key with a locked chord, the key is re-detected from the generated
        // chords alone, before the locked ones join. The locked slots are then shifted into that
        // key. In every other case the generator's key stands.
        if (config->autoKey && hasLockedChord(lockContext)) replyKey = detectKeyFromItems(items, result.key);
        merged = mergeLockedAndGeneratedItems(std::move(items), lockContext, replyKey);
    } catch (std::exception const& failure) {
        return errorReply(quotedCorpusText(failure.what()), "generation_finalization_failed", requestId);
    }

    // An automatic key passes no root text, so its flats or sharps come from the preference alone.
    // A manual key keeps the accidental the user wrote.
    std::string const rootText = config->autoKey ? std::string() : config->keyRootSpelling;
    DisplaySpellingOptions const spelling = keyRootAccidentalPreference(
        config->spellingPreference, config->simplifyAccidentals, replyKey.tonic, rootText);
    std::string const token = config->autoKey ? std::string() : extractRootSpellingToken(rootText);
    // A manual key's name is the spelling token from the user's root text, with the preference
    // table used only when no token is found.
    std::string const rootName = config->autoKey ? automaticKeyRootName(config->spellingPreference, replyKey)
                                                 : noteNameWithPreference(config->spellingPreference, replyKey.tonic, token);
    auto const keyObject = localKeyToJson(replyKey, spelling.useFlats, spelling.simplifyAccidentals, rootName);
    if (!keyObject) return errorReply("Could not serialize generated key", std::nullopt, requestId);

    nlohmann::json items;
    try {
        // Chords are analysed against the same root name that the reply's key object shows.
        RomanAnalysisKey const analysisKey{replyKey, keyObject->at("root").get<std::string>()};
        items = renderLocalProgressionItems(merged, analysisKey, config->simplifyAccidentals);
    } catch (std::exception const& failure) {
        return errorReply(quotedCorpusText(failure.what()), "generation_display_failed", requestId);
    }

    nlohmann::json payload = {
        {"genre", canonicalGenreName(members.genre)},
        {"length", members.length},
        {"items", std::move(items)},
        {"key", *keyObject},
    };
    // Mode family and subcategory come from the result rather than the request, and are left out
    // when empty.
    if (!result.modeFamily.empty()) payload["modeFamily"] = quotedCorpusText(result.modeFamily);
    if (!result.subcategory.empty()) payload["subcategory"] = quotedCorpusText(result.subcategory);
    // The corpus report needs both the request's debug_trace and the result's own flag.
    if (members.debugTrace && result.debugTrace) payload["corpus"] = corpusReport(result, members.debugSequential);
    return {"local_progression_result", attachRequestId(std::move(payload), requestId)};
}

}  // namespace tonquill
