// Internals shared by the two ways of progression voicing: the request context read before the
// way is chosen, the reply builders with their echo rules, and the integer member reader.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/voicing/solver/base/options.hpp"

namespace tonquill::detail {

inline constexpr char kProgressionVoicingsType[] = "progression_voicings";
inline constexpr char kProgressionErrorType[] = "progression_error";

// Everything read from the request before the slots.
struct ProgressionRequestContext {
    std::string source;       // echoed when not empty
    std::string requestId;
    std::string fingerprint;
    bool allowBassChanges = false;
    bool includeAvlDebug = false;
    RomanAnalysisKey key;
    bool simplifyAccidentals = true;
    int transpose = 0;            // clamped to -48..48
    int transposeRemainder = 0;   // transpose rem 12, with the sign of transpose
    std::string autoMode;
};

// The four per-slot arrays of a successful reply.
struct ProgressionReplyArrays {
    nlohmann::json voicings = nlohmann::json::array();
    nlohmann::json maxManualInversions = nlohmann::json::array();
    nlohmann::json slashBasses = nlohmann::json::array();
    nlohmann::json noteLabels = nlohmann::json::array();
};

// Adds "source", "request_id" and "fingerprint", each only when its text is not empty.
void attachProgressionEchoes(nlohmann::json& payload, ProgressionRequestContext const& context);

// "progression_voicings" with the arrays, the echoes and "avl_debug" when there are lines.
CoreReply progressionVoicingsReply(ProgressionReplyArrays arrays, ProgressionRequestContext const& context,
                                   std::vector<std::string> const& debugLines = {});

// "progression_error" {"error", "message", "code", "voicings": []} with the echoes and the extra
// members (an index, the slot's texts, debug lines) of the failure.
CoreReply progressionSlotErrorReply(std::string const& error, std::string const& message, char const* code,
                                    ProgressionRequestContext const& context,
                                    nlohmann::json extra = nlohmann::json::object());

// "progression_error" for a note labelling failure of a slot ("voicing_display_failed").
CoreReply progressionDisplayErrorReply(std::string const& message, std::size_t index, std::string const& chordText,
                                       ProgressionRequestContext const& context);

// An integer member: fallback when absent; numbers saturate to int32 and booleans read 0 or 1;
// any other type throws the JSON library's type error. A non-object throws the library's 306.
int readIntMember(nlohmann::json const& object, char const* key, int fallback);

// The automatic voice-leading way over the request's "slots" array.
CoreReply compileVoiceLedProgression(nlohmann::json const& slots, ProgressionRequestContext const& context,
                                     VoicerPortSessionState* session);

}  // namespace tonquill::detail
