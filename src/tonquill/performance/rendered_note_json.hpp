// The two JSON forms of a rendered note list: the flat array of clip payloads and the clip
// document of phrase replies. Used by the render request handler.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/performance/rendered_phrase.hpp"

namespace tonquill {

// [pitch, startBeats, durationBeats, velocity, pitch, ...]: four numbers per note, unrounded.
nlohmann::json renderedNotesToFlatJson(std::vector<RenderedPerformanceNote> const& notes);

// {"length", "metadata": {"clipLabel"}, "notes": [{"duration", "pitch", "start_time", "velocity"}]}.
nlohmann::json renderedNotesToClipJson(double lengthBeats, std::vector<RenderedPerformanceNote> const& notes,
                                       std::string const& label);

}  // namespace tonquill
