/*
 * Serves the two modifier-button requests. The available-modifiers path reads each "selected" id
 * once and refuses lists longer than the catalogue. It then takes the buttons and the active and
 * disabled ids from getAvailableModifiers. When "voicingStyle" names a style, it also tries the
 * remaining buttons and lists those whose resulting quality the style does not suit. The apply
 * path keeps only string ids and applies them to the chord's quality. It then rebuilds the chord
 * text from the root, the new symbol and a bass taken from the request or the chord, and voices it
 * to MIDI notes when "style" names a style.
 */
#include "tonquill/core/modifier_requests.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tonquill/core/request_members.hpp"
#include "tonquill/document/echoed_input.hpp"
#include "tonquill/document/request_id.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/chord_modifiers.hpp"
#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/request_options.hpp"
#include "tonquill/voicing/voicing_midi.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

namespace {

// Errors keep the success reply type and differ from it only by the "error" member.
CoreReply availableError(std::string message, std::string const& requestId) {
    return CoreReply{"available_modifiers", attachRequestId({{"error", std::move(message)}}, requestId)};
}

CoreReply modifiedError(nlohmann::json payload, std::string const& requestId) {
    return CoreReply{"modified_chord", attachRequestId(std::move(payload), requestId)};
}

// More distinct ids than the catalogue has buttons: no panel can send that.
struct SelectionTooLong {};

bool contains(std::vector<std::string> const& ids, std::string const& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The ids whose click would give a quality the style does not suit.
nlohmann::json voicingChanges(Chord const& chord, std::vector<std::string> const& selected,
                              AvailableModifiers const& available, VoicingStyle style) {
    // With nothing selected, clicks are tried against the ids the chord already shows active, so
    // the chord's own modifiers act as the starting selection.
    std::vector<std::string> const& base = selected.empty() ? available.activeIds : selected;
    nlohmann::json ids = nlohmann::json::array();
    for (ModifierDefinition const& entry : available.modifiers) {
        // The slash button, disabled buttons and ids already in the base are skipped, so only a
        // click that adds an enabled modifier is tried.
        if (entry.id == "slash" || contains(available.disabledIds, entry.id) || contains(base, entry.id)) {
            continue;
        }
        // resolveModifierClick gives the selection the click would produce, and applyModifiers
        // turns that selection into a quality symbol on this chord.
        std::string const symbol = applyModifiers(chord, resolveModifierClick(base, entry.id));
        std::optional<ChordQuality> const quality = ChordQuality::fromSymbol(symbol);
        // A symbol that names no known quality is left out of the list rather than reported.
        if (!quality) continue;
        std::vector<VoicingStyle> const suited = relevantVoicingStyles(quality->intervals);
        // The id is listed when the requested style is absent from the styles that suit the new
        // quality's intervals.
        if (std::find(suited.begin(), suited.end(), style) == suited.end()) ids.push_back(entry.id);
    }
    return ids;
}

// The "selected" ids, each once, kept where it was last listed: a later id of a group wins, as it
// does in the full list, so every list without repeats reads as before. The work per request is
// linear in the list; what follows is then bounded by the catalogue.
std::vector<std::string> readSelectedIds(nlohmann::json const& request) {
    std::vector<std::string> selected;
    auto const selection = request.find("selected");
    // A missing or non-array "selected" reads as no selection.
    if (selection == request.end() || !selection->is_array()) return selected;
    for (nlohmann::json const& id : *selection) {
        // Every entry is checked before any is kept. A number anywhere in the list throws the
        // library's type error, which handleGetAvailableModifiers turns into an "Exception: "
        // reply.
        if (!id.is_string()) (void)id.get<std::string>();  // the first non-text id throws its type error
    }
    // The views point at the strings inside the request, which outlives this function.
    std::unordered_set<std::string_view> seen;
    // Walking from the end keeps each id at its last place. For ["a","b","a"], "a" (index 2) and
    // "b" are kept and the first "a" is skipped, giving ["a","b"]; the reverse below turns this
    // into ["b","a"].
    for (auto id = selection->rbegin(); id != selection->rend(); ++id) {
        std::string const& text = id->get_ref<std::string const&>();
        if (seen.insert(text).second) selected.push_back(text);
    }
    std::reverse(selected.begin(), selected.end());
    return selected;
}

nlohmann::json availableModifiersPayload(nlohmann::json const& request, Chord const& chord) {
    std::vector<std::string> const selected = readSelectedIds(request);
    // The check runs before getAvailableModifiers, so nothing after it sees more ids than
    // kModifierCount.
    if (selected.size() > kModifierCount) throw SelectionTooLong();
    AvailableModifiers const available = getAvailableModifiers(chord, selected);

    nlohmann::json modifiers = nlohmann::json::array();
    for (ModifierDefinition const& entry : available.modifiers) {
        modifiers.push_back({{"id", entry.id}, {"label", entry.label}, {"category", entry.category}});
    }
    // When parseVoicingStyle gives no style, causesVoicingChange is an empty array.
    std::optional<VoicingStyle> const style = parseVoicingStyle(requestString(request, "voicingStyle"));
    return {
        {"modifiers", std::move(modifiers)},
        {"active", available.activeIds},
        {"disabled", available.disabledIds},
        {"causesVoicingChange",
         style ? voicingChanges(chord, selected, available, *style) : nlohmann::json::array()},
    };
}

}  // namespace

CoreReply handleGetAvailableModifiers(nlohmann::json const& request) {
    std::string const requestId = requestIdOf(request);
    if (!request.is_object() || !request.contains("chord")) return availableError("Missing chord", requestId);
    // This read sits outside the try below, so a non-string "chord" throws to the caller instead
    // of becoming an error reply.
    std::string const chordText = requestString(request, "chord");
    std::optional<Chord> const chord = Chord::parse(chordText);
    if (!chord) return availableError("Invalid chord: " + echoedInput(chordText), requestId);
    try {
        return CoreReply{"available_modifiers", attachRequestId(availableModifiersPayload(request, *chord), requestId)};
    } catch (SelectionTooLong const&) {
        return availableError("Selected modifier list is longer than the catalogue", requestId);
    } catch (std::exception const& e) {
        return availableError(std::string("Exception: ") + e.what(), requestId);
    }
}

CoreReply handleApplyModifiers(nlohmann::json const& request) {
    if (!request.is_object() || !request.contains("chord")) {
        return CoreReply{"modified_chord", {{"error", "Missing chord"}}};
    }
    std::string const chordText = requestString(request, "chord");
    std::optional<Chord> const chord = Chord::parse(chordText);
    if (!chord) return CoreReply{"modified_chord", {{"error", "Invalid chord: " + echoedInput(chordText)}}};
    // The request id is read only after the chord parsed, so the two replies above carry none.
    std::string const requestId = requestIdOf(request);

    std::vector<std::string> selected;
    auto const modifiers = request.find("modifiers");
    if (modifiers != request.end() && modifiers->is_array()) {
        for (nlohmann::json const& id : *modifiers) {
            // Non-string entries are dropped without notice, unlike the type error that the
            // available-modifiers request raises for them.
            if (id.is_string()) selected.push_back(id.get<std::string>());
        }
    }
    std::string const symbol = applyModifiers(*chord, selected);
    // An empty symbol from applyModifiers means the selection could not be applied to this
    // quality.
    if (symbol.empty()) return modifiedError({{"error", "Unable to apply modifiers to chord quality"}}, requestId);
    std::optional<ChordQuality> const quality = ChordQuality::fromSymbol(symbol);
    if (!quality) {
        return modifiedError({{"error", "Modified chord quality is invalid"}, {"quality", symbol}}, requestId);
    }

    // Any 'b' in the text as sent (a flat root, a lower-case b, a flat alteration) spells with flats.
    bool const flats = chordText.find('b') != std::string::npos;
    std::optional<PitchClass> bass;
    std::string suffix;
    auto const bassMember = request.find("bass");
    // An empty or non-string "bass" counts as no bass, and the chord's own slash bass, if any, is
    // kept.
    if (bassMember != request.end() && bassMember->is_string() && !bassMember->get_ref<std::string const&>().empty()) {
        std::string const& bassText = bassMember->get_ref<std::string const&>();
        bass = parsePitchClass(bassText);
        if (!bass) return modifiedError({{"error", "Invalid bass: " + echoedInput(bassText)}}, requestId);
        // A requested bass goes into the text exactly as sent. A kept bass is renamed in the
        // spelling chosen above; for "C/Eb", flats is true and the bass comes out as the flat
        // name.
        suffix = "/" + bassText;
    } else if (chord->bass) {
        bass = chord->bass;
        suffix = "/" + std::string(pitchClassName(*chord->bass, flats));
    }
    std::string const newText = std::string(pitchClassName(chord->root, flats)) + symbol + suffix;
    nlohmann::json payload = attachRequestId({{"chord", newText}}, requestId);

    std::optional<VoicingStyle> const style = parseVoicingStyle(requestString(request, "style"));
    if (style) {
        // A missing "octave" takes kDefaultVoicingOctave, and any value is clamped to 0..7. The
        // inversion is passed on unclamped.
        int const octave = requestClampedInt32(request, "octave", kDefaultVoicingOctave, 0, 7);
        int const inversion = requestInt32(request, "inversion", 0);
        bool const dropBass = requestBool(request, "drop_bass", false);
        // Not clamped here: the voicing engine bounds octave plus shift to 0..7.
        int const octaveShift = requestInt32(request, "octave_shift", 0);
        // The voiced chord is assembled from the modified quality and the chosen bass, together
        // with the new text, instead of parsing that text again.
        Chord const voiced = Chord::fromParts(chord->root, *quality, bass, newText);
        // The transpose is clamped to -48..48, so 60 becomes 48.
        int const transpose = requestClampedInt32(request, "semitone_transpose", 0, -48, 48);
        payload["notes"] = voiceChordToMidi(voiced, *style, octave, {octaveShift, dropBass, inversion}, transpose);
    }
    return CoreReply{"modified_chord", std::move(payload)};
}

}  // namespace tonquill
