/*
 * Builds the labels of a phrase's main and bass clips. Each progression slot becomes "Rest", the
 * chord text or a bass note name, and the slots are joined by single blanks. finishClipLabel then
 * wraps that body in a prefix and brackets, and cuts a long body on a UTF-8 sequence boundary. The
 * bass label reads the resolved trigger rows by slot position.
 */
#include "tonquill/performance/clip_label.hpp"

#include <array>
#include <stdexcept>

#include "tonquill/performance/row_bass_note.hpp"
#include "tonquill/performance/trigger_row.hpp"

namespace tonquill {

namespace {

// Continuation bytes have the bit pattern 10xxxxxx, while lead bytes of multi-byte sequences start
// with 11.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }
bool isLeadByte(char c) { return static_cast<unsigned char>(c) >= 0xC0U; }

bool isTrailingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Where a cut after `length` bytes leaves whole UTF-8 sequences: when the first dropped byte
// continues a sequence that starts within the kept bytes, the cut moves to that sequence's start.
std::size_t utf8SafeCut(std::string_view text, std::size_t length) {
    if (length >= text.size() || !isContinuationByte(text[length])) return length;
    // The loop backs up at most three bytes, the tail of the longest UTF-8 sequence. If it finds
    // no lead byte, as with stray continuation bytes, the original length stands. Example: a
    // two-byte character at bytes 92-93 with length 93 backs up to 92, so that character is
    // dropped whole.
    std::size_t start = length;
    while (start > 0 && length - start < 3 && isContinuationByte(text[start])) --start;
    return isLeadByte(text[start]) ? start : length;
}

using NameTable = std::array<char const*, 12>;

// Each table is indexed by pitch class from C (0) to B (11). The three tables differ only in how
// the black keys are spelled.
constexpr NameTable kSharpNames = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr NameTable kFifthsNames = {"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
constexpr NameTable kFlatNames = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

// Any preference other than "sharps" or "fifths", including an empty one, gets flat spellings.
NameTable const& bassNameTable(std::string const& spellingPreference) {
    if (spellingPreference == "sharps") return kSharpNames;
    if (spellingPreference == "fifths") return kFifthsNames;
    return kFlatNames;
}

}  // namespace

// A body of exactly 96 bytes is kept whole. At 97 bytes it is cut to at most 93 bytes plus "...",
// so the bracketed text never passes 96 bytes.
std::string finishClipLabel(std::string_view prefix, std::string_view body) {
    std::string label(prefix);
    label += " [";
    if (body.empty()) {
        label += "Empty";
    } else if (body.size() <= kClipLabelBodyLimit) {
        label += body;
    } else {
        // Trimming happens after the cut, so white space inside the kept text stays. Only ASCII
        // white space is removed.
        std::string_view kept = body.substr(0, utf8SafeCut(body, kClipLabelCutLength));
        while (!kept.empty() && isTrailingSpace(kept.back())) kept.remove_suffix(1);
        label += kept;
        label += "...";
    }
    label += ']';
    return label;
}

// With no progression the body stays empty and the label reads "TQ [Empty]".
std::string makeMainClipLabel(ProjectDocument const& document) {
    std::string body;
    if (document.progression) {
        for (auto const& slot : document.progression->slots) {
            if (!body.empty()) body += ' ';
            body += slot.isRest ? std::string_view("Rest") : std::string_view(slot.chord.original);
        }
    }
    return finishClipLabel("TQ", body);
}

std::string makeBassClipLabel(ProjectDocument const& document, TriggerRow const* rows, std::size_t rowCount,
                              UserSettingsSection const& settings) {
    NameTable const& names = bassNameTable(settings.spellingPreference);
    std::string body;
    if (document.progression) {
        auto const& slots = document.progression->slots;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (!body.empty()) body += ' ';
            if (slots[i].isRest) {
                body += "Rest";
                continue;
            }
            // rows is indexed by slot position, rests included, so rows must line up one to one
            // with slots. A rest slot never touches its row.
            if (rows == nullptr || i >= rowCount || rows[i].pageCount == 0) {
                throw std::runtime_error("Bass clip label is missing a resolved row");
            }
            // Example: a bass pitch of 38 gives 38 % 12 = 2, which is "D" in every table.
            body += names[rowBassPitch(rows[i]) % 12];
        }
    }
    return finishClipLabel("TQ Bass", body);
}

}  // namespace tonquill
