/*
 * Renders JSON values for hints without writing more than a bounded prefix, and collects one
 * line's hints without repeats. appendBounded walks a value and stops once its output passes the
 * limit, and shownValue then cuts that text to what a terminal shows. hintKey turns a hint's parts
 * into the key HintList uses to spot repeats. counted records each new key or bumps its count, and
 * take() is called last to fill in entry names, counts and the overflow note.
 */
#include "hint_text.hpp"

#include <functional>

#include "terminal_text.hpp"
#include "tonquill/document/echoed_input.hpp"

namespace tonquill::run {

namespace {

using nlohmann::json;

// Deeper parts of a value are shown as "…": the first 256 bytes never need more.
constexpr int kMaxShownNesting = 16;

// The JSON text of a string, as much of it as can show before `out` passes `limit` bytes.
void appendString(std::string& out, std::string_view text, std::size_t limit) {
    // One byte past the room is kept, so a cut string always leaves `out` past `limit`, and every
    // later check in appendBounded stops there.
    std::size_t const room = out.size() < limit ? limit - out.size() : 0;
    std::string const part(text.substr(0, room + 1));
    // A multibyte character split by the cut, or any invalid UTF-8, becomes U+FFFD instead of
    // making dump throw.
    out += json(part).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Writes `value` until `out` passes `limit` bytes; the rest is never visited.
void appendBounded(std::string& out, json const& value, std::size_t limit, int depth) {
    if (out.size() > limit) return;
    // Capping depth also caps recursion, whatever the nesting of the input.
    if (value.is_structured() && depth >= kMaxShownNesting) {
        out += "\u2026";
        return;
    }
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto const& [key, member] : value.items()) {
            // Leaving here skips the closing brace, but `out` is already past `limit`, so
            // shownValue shows only a prefix and marks it cut.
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
        // Numbers, booleans and null are dumped whole; their text is short.
        out += value.dump();
    }
}

}  // namespace

std::string inQuotes(std::string_view text) { return "\"" + terminalText(text, kMaxEchoedInputBytes) + "\""; }

std::string shownValue(json const& value) {
    std::string out;
    appendBounded(out, value, kMaxEchoedInputBytes, 0);
    // The JSON text escapes C0 controls but leaves DEL and the C1 controls as they are.
    ShownPrefix shown = terminalPrefix(out, kMaxEchoedInputBytes);
    return shown.whole ? std::move(shown.text) : std::move(shown.text) + "\u2026";
}

std::uint64_t hintKey(std::initializer_list<std::string_view> parts) {
    // Seeding with the part count and adding each part's size keeps {"ab"} and {"a", "b"} from
    // colliding just by concatenation.
    std::uint64_t key = parts.size();
    for (std::string_view const part : parts) {
        std::uint64_t const hash = std::hash<std::string_view>{}(part) + part.size();
        key ^= hash + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2);
    }
    return key;
}

void HintList::EntryRuns::add(std::size_t number) {
    // An entry that draws the same hint twice is counted once.
    if (number == last) return;
    last = number;
    // Once an entry falls into `more`, runs are never extended again. For example, 1, 2, 3, 5, 7,
    // 8, 9, 11 gives the runs 1–3, 5 and 7–9, with more = 1.
    if (more == 0 && runCount > 0 && runs[runCount - 1][1] + 1 == number) {
        runs[runCount - 1][1] = number;
    } else if (more == 0 && runCount < kShownRuns) {
        runs[runCount][0] = runs[runCount][1] = number;
        ++runCount;
    } else {
        ++more;
    }
}

// "slot 3", "slots 1–25", "entries 2, 5 and 7–30", "entries 1, 3, 5 and 22 more".
std::string HintList::EntryRuns::named() const {
    std::string const noun(this->noun);
    if (runCount == 1 && runs[0][0] == runs[0][1] && more == 0) return noun + " " + std::to_string(runs[0][0]);
    std::vector<std::string> items;
    for (std::size_t i = 0; i < runCount; ++i) {
        auto const [first, end] = runs[i];
        // A run of two is written as two numbers ("2 and 3"), not as "2–3".
        if (end == first + 1) {
            items.push_back(std::to_string(first));
            items.push_back(std::to_string(end));
        } else {
            items.push_back(end == first ? std::to_string(first) : std::to_string(first) + "\u2013" + std::to_string(end));
        }
    }
    if (more > 0) items.push_back(std::to_string(more) + " more");
    // A noun ending in y is made plural with "ies" ("entry" becomes "entries").
    std::string out = noun.ends_with('y') ? noun.substr(0, noun.size() - 1) + "ies" : noun + "s";
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += (i == 0 ? " " : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return out;
}

bool HintList::counted(std::uint64_t key) {
    // A new key is stored as kNotShown first, so a key past the cap stays marked and its repeats
    // add nothing to m_more or m_times.
    auto const [seen, added] = m_seen.try_emplace(key, kNotShown);
    if (!added) {
        if (seen->second == kNotShown) return false;
        ++m_times[seen->second];
        if (m_entryNumber > 0) m_entries[seen->second].add(m_entryNumber);
        return false;
    }
    if (m_texts.size() == kMaxHintsPerLine) {
        ++m_more;
        return false;
    }
    // The caller pushes the text right after a true result, so this index is where that text will
    // land.
    seen->second = m_texts.size();
    m_times.push_back(1);
    m_entries.emplace_back();
    if (m_entryNumber > 0) {
        m_entries.back().noun = m_entryNoun;
        m_entries.back().add(m_entryNumber);
    }
    return true;
}

std::vector<std::string> HintList::take() && {
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        std::string& text = m_texts[i];
        // The mark is in the owner, which comes before anything the hint quotes.
        if (std::size_t const mark = text.find(kEntryMark); mark != std::string::npos) {
            EntryRuns const& entries = m_entries[i];
            // A hint drawn outside a list has no noun, and its mark is simply removed.
            std::string const named = entries.noun ? entries.named() : "";
            text.replace(mark, std::string_view(kEntryMark).size(), named);
            // A verb right after the entries agrees with them: "slots 1–25 have no member".
            bool const many = entries.runCount > 1 || entries.more > 0 || entries.runs[0][0] != entries.runs[0][1];
            // Five is the length of " has ".
            if (many && text.compare(mark + named.size(), 5, " has ") == 0) text.replace(mark + named.size(), 5, " have ");
        }
        if (m_times[i] > 1) text += " (" + std::to_string(m_times[i]) + " times)";
    }
    std::string rest;
    if (m_more > 0) rest = "\u2026 and " + std::to_string(m_more) + " more";
    if (m_unchecked) {
        rest += (rest.empty() ? "" : "; ") + std::string("the line was checked no further than its first ") +
                std::to_string(kMaxCheckedItems) + " members and entries";
    }
    if (!rest.empty()) m_texts.push_back(std::move(rest));
    // The call is rvalue-qualified, so the list is taken once and left moved-from.
    return std::move(m_texts);
}

}  // namespace tonquill::run
