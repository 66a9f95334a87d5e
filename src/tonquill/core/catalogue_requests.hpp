// The read-only catalogue requests that fill the page's menus: voicing styles, the styles that suit
// a chord, range presets, supported chord qualities and rhythm patterns. Called by dispatchCoreRequest.
#pragma once

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"

namespace tonquill {

// Each reply carries "request_id" when the request has a non-empty string one.

// "voicing_styles" {styles: [{id, name, description}]}: closed, anthem, split, guide-color,
// kenny-barron (named "Open"); shell is never offered.
CoreReply handleGetVoicingStyles(nlohmann::json const& request);

// "relevant_voicings" {styles: [id...]} for the quality of "chord" when present (an unparsable
// chord counts as no intervals), else for the "intervals" array. Only the interval count matters.
// A non-string "chord" or a non-number element of "intervals" throws the library's type error.
//
//   handleGetRelevantVoicings({{"intervals", {0, 7}}}).payload["styles"]
//   == ["closed", "anthem", "guide-color", "kenny-barron"]
CoreReply handleGetRelevantVoicings(nlohmann::json const& request);

// "range_presets" {presets: {compact, medium, wide, auto: {min, max, center, name}}}.
CoreReply handleGetRangePresets(nlohmann::json const& request);

// "supported_qualities" {qualities: [{symbol, intervals}]}: every canonical quality, byte order.
CoreReply handleGetSupportedQualities(nlohmann::json const& request);

// "rhythm_patterns" {patterns: the built-in pattern object keyed by pattern id}.
CoreReply handleGetRhythmPatterns(nlohmann::json const& request);

}  // namespace tonquill
