/*
 * Handles a voicing request: it checks for chord and style, reads the numeric and boolean options,
 * and parses chord and style. It then asks the voicing engine for the MIDI notes and the largest
 * manual inversion.
 */
#include "tonquill/core/voicing_request.hpp"

#include <optional>
#include <string>

#include "tonquill/core/request_members.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/voicing.hpp"
#include "tonquill/voicing/voicing_midi.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

namespace {

CoreReply voicingError(char const* message) { return CoreReply{"voicing_error", {{"message", message}}}; }

}  // namespace

CoreReply handleVoicingRequest(nlohmann::json const& request) {
    // A non-object request and one lacking either member get the same message.
    if (!request.is_object() || !request.contains("chord") || !request.contains("style")) {
        return voicingError("Missing chord or style");
    }
    // Every member up to "octave_shift" is read before parsing, so its type error wins.
    std::string const chordText = requestString(request, "chord");
    std::string const styleText = requestString(request, "style");
    int const octave = requestClampedInt32(request, "octave", kDefaultVoicingOctave, 0, 7);
    int const inversion = requestInt32(request, "inversion", 0);
    bool const dropBass = requestBool(request, "drop_bass", false);
    int const octaveShift = requestClampedInt32(request, "octave_shift", 0, -4, 4);

    std::optional<Chord> const chord = Chord::parse(chordText);
    std::optional<VoicingStyle> const style = parseVoicingStyle(styleText);
    // A bad chord and a bad style give one shared message, so the reply does not say which of them
    // failed.
    if (!chord || !style) return voicingError("Invalid chord or style");

    // semitone_transpose is read only after parsing succeeds, so its type error cannot preempt the
    // "Invalid chord or style" reply.
    int const transpose = requestClampedInt32(request, "semitone_transpose", 0, -48, 48);
    VoicingOptions const options{octaveShift, dropBass, inversion};
    nlohmann::json payload = {
        {"chord", chordText},
        {"style", styleText},
        {"notes", voiceChordToMidi(*chord, *style, octave, options, transpose)},
        {"max_manual_inversion", Voicing::maxManualInversionLimit(*chord, *style, octave, octaveShift)},
    };
    return CoreReply{"voicing_result", std::move(payload)};
}

}  // namespace tonquill
