#include "tonquill/generation/roman_progression_validation.hpp"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tonquill/document/request_id.hpp"
#include "tonquill/theory/roman_numeral_parse.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

struct InvalidToken {
    std::size_t position = 0;
    std::string const* text = nullptr;
};

constexpr char kRepeatMark[] = "%";

}  // namespace

CoreReply handleValidateRomanProgression(json const& request) {
    std::string const requestId = requestIdOf(request);
    std::vector<std::string const*> tokens;
    if (request.is_object()) {
        auto const roman = request.find("roman");
        if (roman != request.end() && roman->is_array()) {
            for (auto const& element : *roman) {
                if (element.is_string()) tokens.push_back(&element.get_ref<std::string const&>());
            }
        }
    }

    // A repeat's text is the text of the last entry, so it parses exactly as that entry did:
    // entries refer to their token instead of copying it, and the verdict is reused. A megabyte
    // token followed by a hundred thousand "%" costs no more than the token itself.
    std::vector<InvalidToken> invalid;
    bool anyEntry = false;
    bool lastEntryParses = false;
    std::vector<std::size_t> failedEntries;
    for (std::size_t p = 0; p < tokens.size(); ++p) {
        if (*tokens[p] == kRepeatMark) {
            if (!anyEntry) {
                invalid.push_back({p, tokens[p]});
                continue;
            }
        } else {
            anyEntry = true;
            lastEntryParses = isRomanChordParsable(*tokens[p]);
        }
        if (!lastEntryParses) failedEntries.push_back(p);
    }
    for (std::size_t const p : failedEntries) invalid.push_back({p, tokens[p]});

    // Leading repeats are never entries, so every position is recorded at most once.
    json indices = json::array();
    json texts = json::array();
    for (auto const& entry : invalid) {
        indices.push_back(entry.position);
        texts.push_back(*entry.text);
    }
    json payload = {{"valid", invalid.empty() && anyEntry},
                    {"invalid_indices", std::move(indices)},
                    {"invalid_tokens", std::move(texts)}};
    if (!requestId.empty()) payload["request_id"] = requestId;
    return CoreReply{"roman_progression_validation", std::move(payload)};
}

}  // namespace tonquill
