// "generate_voicing": one chord symbol and a voicing style turned into MIDI notes.
// Called by dispatchCoreRequest.
#pragma once

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"

namespace tonquill {

// "voicing_result" {chord, style (both as sent), notes, max_manual_inversion}, or "voicing_error"
// {message}. Never echoes "request_id". A member of the wrong JSON type throws the library's type
// error; the voicing engine's runtime errors pass through.
//
//   handleVoicingRequest({{"chord", "Cmaj7"}, {"style", "closed"}})
//   -> {"voicing_result", {"chord": "Cmaj7", "max_manual_inversion": 4, "notes": [60, 64, 67, 71], "style": "closed"}}
CoreReply handleVoicingRequest(nlohmann::json const& request);

}  // namespace tonquill
