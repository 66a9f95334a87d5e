// The bounds that keep the hints of any line small, and how a hint quotes what the line holds:
// names and values are cut as the engine cuts the input its error texts echo (256 bytes), a line
// draws each distinct hint once (with its count; one slip on many entries of a list is one hint
// naming them) and at most 20 of them, and a line the engine would not take as one message draws
// none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/external/to_core_chunk.hpp"

namespace tonquill::run {

// A line longer than this gets no hints (nor a parse of its own). The hints parse a line once
// more than the engine does; on an array of numbers that second parse costs about 0.1 s of CPU
// per MiB (measured: +0.06 s at 512 KiB, +0.01 s at 256 KiB), and no slip a hint names needs a
// line of more than a few kilobytes, so past 256 KiB the hints stay silent.
inline constexpr std::size_t kMaxHintedLineBytes = 256 * 1024;
static_assert(kMaxHintedLineBytes <= host::kMaxToCoreMessageBytes);

inline constexpr std::size_t kMaxHintsPerLine = 20;

// No name the engine reads comes near this length; a longer unknown name gets no "did you mean",
// so the comparison's table stays small whatever the line.
inline constexpr std::size_t kMaxSuggestedNameBytes = 64;

// `text` in double quotes, its controls and stray bytes escaped (terminalText), cut to 256 shown
// bytes and its size, as the engine's error texts cut it.
//
//   inQuotes("x") == "\"x\""
std::string inQuotes(std::string_view text);

// A JSON value as the hints show it: its JSON text, with DEL and the C1 controls escaped as well,
// up to 256 bytes, then "…"; only that much of it is written, however large or deep the value.
//
//   shownValue(json{{"a", 1}}) == "{\"a\":1}"
std::string shownValue(nlohmann::json const& value);

// The members and entries of one line the hints look at, at most: enough for any line a person
// writes, and it keeps the hints' own work on a line of millions of them to a few milliseconds.
inline constexpr std::size_t kMaxCheckedItems = 100000;

// What a hint's text is made of, as one number: the parts, in order, each hashed whole, so that
// equal texts have equal keys and texts that differ have different ones (up to a 64-bit hash).
//
//   hintKey({"member", "generate_voicing", "invertion"})
std::uint64_t hintKey(std::initializer_list<std::string_view> parts);

// Where a hint's text names the entries of a list that draw it (HintList::Entry): a byte no JSON
// text holds, so nothing a line quotes is taken for it.
inline constexpr char kEntryMark[] = "\xFF";

// The hints of one line, each distinct hint once with the number of times the line draws it.
// Past kMaxHintsPerLine distinct hints a hint is counted by its key, its text not built.
class HintList {
public:
    // While it lives, the hints added are drawn by entry `number` (from 1) of a list whose entries
    // are called `noun` (a literal): a hint's text holds kEntryMark where those entries are named,
    // and its key leaves the number out, so that one slip on many entries is one hint ("slots
    // 1–25").
    class Entry {
    public:
        Entry(HintList& hints, char const* noun, std::size_t number) : m_hints(hints) {
            m_hints.m_entryNoun = noun;
            m_hints.m_entryNumber = number;
        }
        ~Entry() { m_hints.m_entryNumber = 0; }
        Entry(Entry const&) = delete;
        Entry& operator=(Entry const&) = delete;

    private:
        HintList& m_hints;
    };

    // Counts one member or entry looked at; false once kMaxCheckedItems were, and the rest of the
    // line is then left unchecked.
    bool check() {
        if (m_checked == kMaxCheckedItems) {
            m_unchecked = true;
            return false;
        }
        ++m_checked;
        return true;
    }

    // A hint a line may draw thousands of times, or whose text costs a search (a "did you mean"):
    // `key` (hintKey) says what its text is made of, and `make` runs only for a hint shown.
    template <typename Make>
    void add(std::uint64_t key, Make&& make) {
        if (counted(key)) m_texts.push_back(make());
    }

    // A hint a line draws a few times at most: its text is its key.
    template <typename Make>
    void add(Make&& make) {
        std::string text = make();
        if (counted(hintKey({text}))) m_texts.push_back(std::move(text));
    }

    // The hints in the order first drawn, their entries named where each holds kEntryMark,
    // "(N times)" after one drawn more than once, the last one "… and N more" when distinct hints
    // were left out, and saying so when the line was not checked to its end.
    std::vector<std::string> take() &&;

private:
    // The entries that draw one shown hint: the first few runs of consecutive numbers, then a count.
    struct EntryRuns {
        static constexpr std::size_t kShownRuns = 3;
        char const* noun = nullptr;
        std::size_t runs[kShownRuns][2] = {};
        std::size_t runCount = 0;
        std::size_t more = 0;  // entries past the shown runs
        std::size_t last = 0;  // the entry added last, which may draw a hint twice
        void add(std::size_t number);
        std::string named() const;
    };

    // True when `key` is new and shown: its text is to be added next.
    bool counted(std::uint64_t key);

    static constexpr std::size_t kNotShown = static_cast<std::size_t>(-1);
    std::vector<std::string> m_texts;
    std::vector<std::size_t> m_times;                       // per shown hint
    std::vector<EntryRuns> m_entries;                       // per shown hint
    std::unordered_map<std::uint64_t, std::size_t> m_seen;  // key -> index of its text, or kNotShown
    std::size_t m_more = 0;                               // distinct hints not shown
    std::size_t m_checked = 0;
    bool m_unchecked = false;
    char const* m_entryNoun = nullptr;
    std::size_t m_entryNumber = 0;  // 0: outside a list
};

}  // namespace tonquill::run
