/*
 * Validates a progression request and voices its slots. The request must be an object with a slots
 * array, a key object with a parseable root, and valid spelling options; the result is a shared
 * context of echoes, key, transposition and flags. That context then goes to the voice-led solver
 * or to independent per-slot voicing. Every way out builds its payload through the reply helpers,
 * which echo source, request id and fingerprint when present.
 */
#include "tonquill/voicing/progression/voicing.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tonquill/document/json_read.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/progression/slot_voicing.hpp"
#include "tonquill/voicing/progression/voicing_detail.hpp"
#include "tonquill/voicing/request_options.hpp"
#include "tonquill/voicing/voicing.hpp"
#include "tonquill/voicing/voicing_midi.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

// Incremented before any validation, so rejected requests are counted too; the reader loads it
// with acquire.
std::atomic<std::uint64_t> g_resolveCount{0};

// Bound in semitones: a requested 100 is clamped to 48, and -60 to -48.
constexpr int kMaxTranspose = 48;

// A text echoed back only when the request holds it as a string.
std::string optionalText(json const& request, char const* key) {
    // An absent or non-string member yields an empty string, which the echo step then omits.
    auto const it = request.find(key);
    if (it == request.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

CoreReply progressionError(json payload) {
    return CoreReply{detail::kProgressionErrorType, std::move(payload)};
}

// Early key-context and spelling errors carry only the request id.
CoreReply keyContextError(char const* error, char const* message, char const* code,
                          std::string const& requestId) {
    // Early errors carry an empty voicings array, like the later slot errors do.
    json payload = {{"error", error}, {"message", message}, {"code", code}, {"voicings", json::array()}};
    return progressionError(attachRequestId(std::move(payload), requestId));
}

// Each slot is voiced on its own. The four arrays grow together, one entry per slot, and the first
// slot that fails returns an error reply in place of any partial arrays.
CoreReply compileEachSlot(json const& slots, detail::ProgressionRequestContext const& context) {
    detail::ProgressionReplyArrays arrays;
    for (std::size_t index = 0; index < slots.size(); ++index) {
        json const& slot = slots[index];
        // value() throws the library's type error when the slot is not an object or a member has
        // the wrong type.
        auto const chordText = slot.value("chord", std::string());
        auto const styleText = slot.value("style", std::string());
        int const octave = detail::readIntMember(slot, "octave", kDefaultVoicingOctave);
        int const inversion = detail::readIntMember(slot, "inversion", 0);
        bool const dropBass = slot.value("drop_bass", false);
        int const octaveShift = readOctaveShift(slot, 0);

        std::optional<Chord> const chord = Chord::parse(chordText);
        std::optional<VoicingStyle> const style = parseVoicingStyle(styleText);
        if (!chord || !style) {
            return detail::progressionSlotErrorReply("progression slot parse failed", "progression slot parse failed",
                                                     "progression_slot_parse_failed", context,
                                                     {{"index", index}, {"chord", chordText}, {"style", styleText}});
        }

        VoicingOptions const options{octaveShift, dropBass, inversion};
        arrays.maxManualInversions.push_back(
            Voicing::maxManualInversionLimit(*chord, *style, octave, octaveShift));
        // This display list only feeds the labels and slash bass; the reply's notes come from a
        // separate voicing call with the same inputs.
        std::vector<int> const displayMidi =
            voiceChordToDisplayMidi(*chord, *style, octave, options, context.transpose);
        // Only display-metadata exceptions become an error reply naming the slot; exceptions from
        // the other calls reach the caller.
        try {
            VoicingDisplayMetadata metadata =
                buildVoicingDisplayMetadata(*chord, context.key, context.simplifyAccidentals, displayMidi);
            // A missing slash bass is stored as null, so every array stays index-aligned with the
            // voicings.
            arrays.slashBasses.push_back(metadata.slashBass ? json(*metadata.slashBass) : json(nullptr));
            arrays.noteLabels.push_back(std::move(metadata.noteLabels));
        } catch (std::exception const& error) {
            return detail::progressionDisplayErrorReply(error.what(), index, chordText, context);
        }
        arrays.voicings.push_back(voiceChordToMidi(*chord, *style, octave, options, context.transpose));
    }
    return detail::progressionVoicingsReply(std::move(arrays), context);
}

}  // namespace

namespace detail {

// Empty values are left out, so an absent request id adds no key.
void attachProgressionEchoes(json& payload, ProgressionRequestContext const& context) {
    if (!context.source.empty()) payload["source"] = context.source;
    if (!context.requestId.empty()) payload["request_id"] = context.requestId;
    if (!context.fingerprint.empty()) payload["fingerprint"] = context.fingerprint;
}

CoreReply progressionVoicingsReply(ProgressionReplyArrays arrays, ProgressionRequestContext const& context,
                                   std::vector<std::string> const& debugLines) {
    json payload = json::object();
    payload["voicings"] = std::move(arrays.voicings);
    payload["max_manual_inversions"] = std::move(arrays.maxManualInversions);
    payload["voicing_slash_basses"] = std::move(arrays.slashBasses);
    payload["voicing_note_labels"] = std::move(arrays.noteLabels);
    // avl_debug appears only when the solver logged lines.
    if (!debugLines.empty()) payload["avl_debug"] = debugLines;
    attachProgressionEchoes(payload, context);
    return CoreReply{kProgressionVoicingsType, std::move(payload)};
}

CoreReply progressionSlotErrorReply(std::string const& error, std::string const& message, char const* code,
                                    ProgressionRequestContext const& context, json extra) {
    // The fixed keys are written after the extras, so an extra member named "error", "message",
    // "code" or "voicings" is overwritten.
    json payload = std::move(extra);
    payload["error"] = error;
    payload["message"] = message;
    payload["code"] = code;
    payload["voicings"] = json::array();
    attachProgressionEchoes(payload, context);
    return progressionError(std::move(payload));
}

CoreReply progressionDisplayErrorReply(std::string const& message, std::size_t index, std::string const& chordText,
                                       ProgressionRequestContext const& context) {
    return progressionSlotErrorReply("voicing display metadata failed", message, "voicing_display_failed", context,
                                     {{"index", index}, {"chord", chordText}});
}

int readIntMember(json const& object, char const* key, int fallback) {
    if (!object.is_object()) return object.value(key, fallback);  // the library's 306
    // A present member of any type goes to readJsonInt32; the fallback applies only when the key
    // is absent.
    auto const it = object.find(std::string_view(key));
    if (it == object.end()) return fallback;
    return readJsonInt32(*it);
}

}  // namespace detail

CoreReply compileProgressionVoicings(json const& request, VoicerPortSessionState* session) {
    g_resolveCount.fetch_add(1, std::memory_order_relaxed);

    // find is called only on an object; for a non-object the end iterator stands in, and the error
    // below is returned.
    auto const slots = request.is_object() ? request.find("slots") : request.end();
    if (!request.is_object() || slots == request.end() || !slots->is_array()) {
        // Nothing has been read yet, so this error carries no echoes.
        return progressionError({{"message", "Missing slots array"}});
    }

    detail::ProgressionRequestContext context;
    // Unlike request_id and fingerprint, a non-string "source" makes value() throw instead of
    // being ignored.
    context.source = request.value("source", std::string());
    context.requestId = optionalText(request, "request_id");
    context.fingerprint = optionalText(request, "fingerprint");
    bool const autoVoiceLead = request.value("auto_voice_lead", false);
    context.allowBassChanges = request.value("allow_bass_changes", false);
    context.includeAvlDebug = request.value("include_avl_debug", false);

    // Key context is required on both paths and is checked before any slot is parsed.
    auto const keyIt = request.find("key");
    if (keyIt == request.end() || !keyIt->is_object()) {
        return keyContextError("missing key context", "Progression Roman display requires key context",
                               "missing_key_context", context.requestId);
    }
    json const& keyJson = *keyIt;
    auto const rootText = keyJson.value("root", std::string());
    std::optional<PitchClass> const tonic = parsePitchClass(rootText);
    if (!tonic) {
        return keyContextError("invalid display key", "Display spelling requires a valid key root",
                               "invalid_display_key", context.requestId);
    }
    context.key.key.tonic = *tonic;
    // Any mode text other than "minor" leaves the mode as initialised. minorScaleType is read only
    // for minor keys, and only "melodic" changes it.
    if (keyJson.value("mode", std::string("major")) == "minor") {
        context.key.key.mode = Mode::Minor;
        if (keyJson.value("minorScaleType", std::string("natural")) == "melodic") {
            context.key.key.minorScaleType = MinorScaleType::Melodic;
        }
    }
    context.key.rootSpelling = extractRootSpellingToken(rootText);

    std::string optionError;
    SpellingPreference preference = SpellingPreference::Fifths;
    // The readers run in order; the first failure's message becomes the reply, and the second
    // reader is then skipped.
    if (!parseSpellingPreference(request, preference, optionError) ||
        !parseSimplifyAccidentals(request, context.simplifyAccidentals, optionError)) {
        return progressionError(attachRequestId({{"message", optionError}}, context.requestId));
    }

    context.transpose =
        std::clamp(detail::readIntMember(request, "semitone_transpose", 0), -kMaxTranspose, kMaxTranspose);
    // The % operator keeps the sign, so a transposition of -14 gives a remainder of -2.
    context.transposeRemainder = context.transpose % 12;
    context.autoMode = readAutoMode(request);

    // Only the voice-led path receives the session.
    if (autoVoiceLead) return detail::compileVoiceLedProgression(*slots, context, session);
    return compileEachSlot(*slots, context);
}

CoreReply handleProgressionRequest(json const& request) {
    // With a null session the solver keeps no memory between requests.
    return compileProgressionVoicings(request, nullptr);
}

std::uint64_t progressionVoicingResolveCount() {
    return g_resolveCount.load(std::memory_order_acquire);
}

}  // namespace tonquill
