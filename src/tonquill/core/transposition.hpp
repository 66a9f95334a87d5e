// Progression transposition: chord symbols moved by semitones or onto a target root, optionally
// with the key, respelled and analysed. Called by the document session's transpose command.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"

namespace tonquill {

// Reply type "transpose_result" for success and every reported error. Throws the JSON library's
// type error for a mistyped "keyLinked", "semitones", "targetRoot" or key "minorScaleType", and
// the std::runtime_error of a chord that cannot be spelled or numbered.
CoreReply transformProgressionCore(nlohmann::json const& request);

// The direct-call request handler: transformProgressionCore of the same request.
CoreReply handleTransposeProgression(nlohmann::json const& request);

// A key's running transposition offset plus one more shift, saturating at the int32 limits, so
// an offset accumulated over any number of transpositions never overflows.
std::int32_t accumulateTransposeOffset(std::int32_t offset, std::int32_t shift) noexcept;

}  // namespace tonquill
