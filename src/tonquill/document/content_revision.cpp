#include "tonquill/document/content_revision.hpp"

#include "tonquill/document/sha256.hpp"

namespace tonquill {

namespace {

// The stored revisions depend on this exact text: compact, members sorted (the default
// object map), UTF-8 kept as bytes, invalid UTF-8 refused.
std::string revisionOf(nlohmann::json const& value) {
    return sha256Hex(value.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::strict));
}

}  // namespace

std::string presetRevision(std::string const& name, nlohmann::json const& payload) {
    return revisionOf(nlohmann::json{{"name", name}, {"payload", payload}});
}

std::string rhythmPresetRevision(std::string const& name, std::int32_t lengthSteps,
                                 nlohmann::json const& events) {
    return revisionOf(nlohmann::json{{"events", events}, {"lengthSteps", lengthSteps}, {"name", name}});
}

std::string legacyRhythmPresetRevision(nlohmann::json const& value) { return revisionOf(value); }

std::string legacyNamedRhythmPresetRevision(std::string const& name, nlohmann::json const& events) {
    return revisionOf(nlohmann::json{{"events", events}, {"name", name}});
}

}  // namespace tonquill
