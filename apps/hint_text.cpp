#include "hint_text.hpp"

#include <functional>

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

std::uint64_t hintKey(std::initializer_list<std::string_view> parts) {
    std::uint64_t key = parts.size();
    for (std::string_view const part : parts) {
        std::uint64_t const hash = std::hash<std::string_view>{}(part) + part.size();
        key ^= hash + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2);
    }
    return key;
}

bool HintList::counted(std::uint64_t key) {
    auto const [seen, added] = m_seen.try_emplace(key, kNotShown);
    if (!added) {
        if (seen->second != kNotShown) ++m_times[seen->second];
        return false;
    }
    if (m_texts.size() == kMaxHintsPerLine) {
        ++m_more;
        return false;
    }
    seen->second = m_texts.size();
    m_times.push_back(1);
    return true;
}

std::vector<std::string> HintList::take() && {
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        if (m_times[i] > 1) m_texts[i] += " (" + std::to_string(m_times[i]) + " times)";
    }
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
