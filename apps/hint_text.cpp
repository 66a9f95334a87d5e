#include "hint_text.hpp"

#include "tonquill/document/echoed_input.hpp"

namespace tonquill::run {

namespace {

using nlohmann::json;

// Deeper parts of a value are shown as "…": the first 256 bytes never need more.
constexpr int kMaxShownNesting = 16;

// The JSON text of a string, as much of it as can show before `out` passes `limit` bytes.
void appendString(std::string& out, std::string_view text, std::size_t limit) {
    std::size_t const room = out.size() < limit ? limit - out.size() : 0;
    std::string const part(text.substr(0, room + 1));
    out += json(part).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Writes `value` until `out` passes `limit` bytes; the rest is never visited.
void appendBounded(std::string& out, json const& value, std::size_t limit, int depth) {
    if (out.size() > limit) return;
    if (value.is_structured() && depth >= kMaxShownNesting) {
        out += "\u2026";
        return;
    }
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto const& [key, member] : value.items()) {
            if (out.size() > limit) return;
            if (!first) out += ',';
            first = false;
            appendString(out, key, limit);
            out += ':';
            appendBounded(out, member, limit, depth + 1);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (json const& element : value) {
            if (out.size() > limit) return;
            if (!first) out += ',';
            first = false;
            appendBounded(out, element, limit, depth + 1);
        }
        out += ']';
    } else if (value.is_string()) {
        appendString(out, value.get_ref<std::string const&>(), limit);
    } else {
        out += value.dump();
    }
}

}  // namespace

std::string inQuotes(std::string_view text) { return "\"" + echoedInput(text) + "\""; }

std::string shownValue(json const& value) {
    std::string out;
    appendBounded(out, value, kMaxEchoedInputBytes, 0);
    if (out.size() <= kMaxEchoedInputBytes) return out;
    return std::string(characterPrefix(out, kMaxEchoedInputBytes)) + "\u2026";
}

std::vector<std::string> HintList::take() && {
    std::string rest;
    if (m_more > 0) rest = "\u2026 and " + std::to_string(m_more) + " more";
    if (m_unchecked) {
        rest += (rest.empty() ? "" : "; ") + std::string("the line was checked no further than its first ") +
                std::to_string(kMaxCheckedItems) + " members and entries";
    }
    if (!rest.empty()) m_texts.push_back(std::move(rest));
    return std::move(m_texts);
}

}  // namespace tonquill::run
