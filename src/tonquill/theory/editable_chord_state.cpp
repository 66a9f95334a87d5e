/*
 * Converts between a chord quality symbol and six per-component codes (third, fifth, seventh,
 * ninth, eleventh, thirteenth) that the modifier buttons edit. parseEditableChordState reads the
 * codes from the decomposition table or, failing that, from tokens in the symbol.
 * applyModifierSelection overlays selected ids, and normalizeEditableChordState reconciles the
 * upper tones with whether a seventh or sixth is present. serializeEditableChordState maps the six
 * codes back to a symbol through a reverse table, and projectedActiveModifierIds turns codes into
 * button ids, so kKnownModifiers and that projection must use the same id strings.
 */
#include "tonquill/theory/editable_chord_state.hpp"

#include <array>
#include <string_view>

#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/quality_decomposition.hpp"

namespace tonquill {
namespace {

// Indexes the candidate and named arrays in applyModifierSelection; kComponentCount sizes them.
enum Component : int { kThird, kFifth, kSeventh, kNinth, kEleventh, kThirteenth, kComponentCount };

// One button id and the code it writes into one component.
struct KnownModifier {
    std::string_view id;
    Component component;
    std::uint8_t code;
};

// Every modifier id that selects a code; "slash" selects none.
constexpr std::array<KnownModifier, 23> kKnownModifiers{{
    {"third-major", kThird, 0},
    {"third-minor", kThird, 1},
    {"third-sus2", kThird, 2},
    {"third-sus4", kThird, 3},
    {"fifth-perfect", kFifth, 0},
    {"fifth-flat5", kFifth, 1},
    {"fifth-sharp5", kFifth, 2},
    {"sixth-6", kThirteenth, 1},
    {"seventh-flat7", kSeventh, 1},
    {"seventh-major7", kSeventh, 2},
    {"seventh-dim7", kSeventh, 3},
    {"ninth-add9", kNinth, 1},
    {"ninth-flat9", kNinth, 2},
    {"ninth-flat9sharp9", kNinth, 3},
    {"ninth-9", kNinth, 4},
    {"ninth-sharp9", kNinth, 5},
    {"eleventh-add11", kEleventh, 1},
    {"eleventh-flat11", kEleventh, 2},
    {"eleventh-11", kEleventh, 3},
    {"eleventh-sharp11", kEleventh, 4},
    {"thirteenth-add13", kThirteenth, 1},
    {"thirteenth-flat13", kThirteenth, 2},
    {"thirteenth-13", kThirteenth, 3},
}};

// Linear search; null for "slash" and any unknown id, which applyModifierSelection then leaves out
// of the candidate codes.
KnownModifier const* findKnownModifier(std::string_view id) {
    for (auto const& known : kKnownModifiers) {
        if (known.id == id) return &known;
    }
    return nullptr;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Fallback for qualities the decomposition table cannot describe: read the codes off the text.
std::uint8_t thirdFromTokens(std::string_view s) {
    // sus2 is tested first, because "sus" alone also matches it and would give the sus4 code 3.
    if (contains(s, "sus2")) return 2;
    if (contains(s, "sus")) return 3;
    if (s.starts_with("dim")) return 1;
    if (s == "o" || s == "o7") return 1;
    if (contains(s, "m7b5") || contains(s, "\xC3\xB8")) return 1;  // ø
    // The maj guard keeps spellings such as "maj7" from reading as minor, while "m7" and "mM7"
    // read as minor.
    if (s.starts_with("m") && !s.starts_with("maj")) return 1;
    if (s.starts_with("-")) return 1;
    return 0;
}

std::uint8_t fifthFromTokens(std::string_view s) {
    // A raised fifth is checked before a flat one, so a symbol holding both reads as raised.
    if (contains(s, "#5")) return 2;
    if (s.starts_with("aug")) return 2;
    if (contains(s, "b5")) return 1;
    if (s.starts_with("dim")) return 1;
    if (s == "o" || s == "o7") return 1;
    return 0;
}

std::uint8_t seventhFromTokens(std::string const& s) {
    std::string_view const v = s;
    // Tests run most specific first: diminished, the major-seventh forms, sus and alt spellings,
    // then any plain 13, 11, 9 or 7, which gives a dominant seventh; "m7b5" reaches the last test
    // and returns 1 through its plain 7.
    if (v == "o7" || v.starts_with("dim7")) return 3;
    for (std::string_view major : {"maj7", "maj9", "maj11", "maj13", "mM7", "mM9", "mM11", "mM13"}) {
        if (v.starts_with(major)) return 2;
    }
    if (v.starts_with("7sus") || v.starts_with("9sus") || v.starts_with("13sus")) return 1;
    if (contains(v, "alt")) return 1;
    // Checked before the plain-extension tests, so any symbol containing add911 reads as having no
    // seventh.
    if (contains(v, "add911")) return 0;
    if (hasPlainExtension(s, "13") || hasPlainExtension(s, "11") || hasPlainExtension(s, "9") ||
        hasPlainExtension(s, "7")) {
        return 1;
    }
    return 0;
}

std::uint8_t ninthFromTokens(std::string const& s) {
    std::string_view const v = s;
    // Both alterations together give 3; "7b9" gives 2, and its 9 never reaches the plain test.
    bool const flat = contains(v, "b9");
    bool const sharp = contains(v, "#9");
    if (flat && sharp) return 3;
    if (sharp) return 5;
    if (flat) return 2;
    if (contains(v, "add9") || contains(v, "add2")) return 1;
    if (hasPlainExtension(s, "9")) return 4;
    return 0;
}

std::uint8_t eleventhFromTokens(std::string const& s, std::uint8_t seventh) {
    std::string_view const v = s;
    if (contains(v, "#11")) return 4;
    if (contains(v, "b11")) return 2;
    if (contains(v, "add11") || contains(v, "add4")) return 1;
    if (contains(v, "add911")) return 1;
    // A plain 11 without a seventh is an added eleventh (1); with a seventh it is the full
    // eleventh (3).
    if (hasPlainExtension(s, "11")) return seventh != 0 ? 3 : 1;
    return 0;
}

std::uint8_t thirteenthFromTokens(std::string const& s) {
    std::string_view const v = s;
    // When a plain 11 is present, the add13 test is skipped and the later tests decide.
    if (contains(v, "add13") && !hasPlainExtension(s, "11")) return 1;
    // 6, 69 and 6/9 share code 1 with add13; projectedActiveModifierIds tells them apart by
    // whether a seventh is present.
    if (hasPlainExtension(s, "6") || contains(v, "69") || contains(v, "6/9")) return 1;
    if (contains(v, "b13")) return 2;
    if (hasPlainExtension(s, "13")) return 3;
    return 0;
}

bool anyStartsWith(std::vector<std::string> const& ids, std::string_view prefix) {
    for (auto const& id : ids) {
        if (std::string_view(id).starts_with(prefix)) return true;
    }
    return false;
}

// Built once on the first call as a function-local static and shared by every later serialization.
DecompositionKeyMap const& reverseMap() {
    static DecompositionKeyMap const map = qualityByDecompositionKey();
    return map;
}

}  // namespace

// Only the first occurrence of number is examined. It is plain unless directly preceded by # or b,
// by "add", or, for 11, by "add9": "9" is plain, "7b9" and "add9" are not plain for 9, and
// "add911" is not plain for 11.
bool hasPlainExtension(std::string const& symbol, std::string const& number) {
    std::string_view const s = symbol;
    std::size_t const pos = s.find(number);
    if (pos == std::string_view::npos) return false;
    if (pos > 0) {
        char const before = s[pos - 1];
        if (before == '#' || before == 'b') return false;
        // pos >= 3 keeps the substring from starting before the text.
        if (pos >= 3 && s.substr(pos - 3, 3) == "add") return false;
    }
    if (number == "11" && pos >= 4 && s.substr(pos - 4, 4) == "add9") return false;
    return true;
}

// Rows marked editable supply the codes directly; any other symbol, including one missing from the
// table, goes through the token readers, and only that path can set altered. keepSymbol is true,
// so serializing an unedited state returns the original symbol while it still resolves.
EditableChordState parseEditableChordState(Chord const& chord) {
    EditableChordState state;
    std::string const& s = chord.quality.symbol;
    auto const& table = qualityDecompositionTable();
    auto const row = table.find(s);
    if (row != table.end() && row->second.editable == 1) {
        assignComponentCodes(state, row->second);
        state.altered = false;
    } else {
        state.third = thirdFromTokens(s);
        state.fifth = fifthFromTokens(s);
        state.seventh = seventhFromTokens(s);
        state.ninth = ninthFromTokens(s);
        // The eleventh reader needs the seventh code, so the seventh is read first.
        state.eleventh = eleventhFromTokens(s, state.seventh);
        state.thirteenth = thirteenthFromTokens(s);
        state.altered = contains(s, "alt");
    }
    state.symbol = s;
    state.keepSymbol = true;
    // Carried unchanged; projectedActiveModifierIds reports slash when it tests true.
    state.slashBass = chord.bass;
    return state;
}

EditableChordState applyModifierSelection(EditableChordState const& state,
                                          std::vector<std::string> const& selectedIds) {
    // A later id for the same component overwrites an earlier one, so duplicates or two ninth ids
    // keep the last.
    std::array<std::uint8_t, kComponentCount> candidate{};
    std::array<bool, kComponentCount> named{};
    for (auto const& id : selectedIds) {
        if (KnownModifier const* known = findKnownModifier(id)) {
            candidate[known->component] = known->code;
            named[known->component] = true;
        }
    }
    // A selection naming the third or the fifth lists every component that is to stay.
    bool const complete = anyStartsWith(selectedIds, "third-") || anyStartsWith(selectedIds, "fifth-");

    // mentioned goes by id prefix, named by component code: a known prefix with an unknown
    // variant, such as "ninth-x", is mentioned but not named, and clears that tone to 0.
    auto upper = [&](Component component, bool mentioned, std::uint8_t current) -> std::uint8_t {
        if (mentioned) return named[component] ? candidate[component] : 0;
        if (complete) return 0;
        return current;
    };

    EditableChordState next;
    // Third and fifth keep their current code unless named, because they never switch off.
    next.third = named[kThird] ? candidate[kThird] : state.third;
    next.fifth = named[kFifth] ? candidate[kFifth] : state.fifth;
    // With a state whose seventh is 1 and selection {"ninth-9"}, the selection is not complete, so
    // the seventh stays 1 and the ninth becomes 4. With {"third-major", "ninth-9"} the seventh
    // drops to 0, and normalisation then turns ninth 4 into the added ninth 1.
    next.seventh = upper(kSeventh, anyStartsWith(selectedIds, "seventh-"), state.seventh);
    bool const ninthMentioned = anyStartsWith(selectedIds, "ninth-");
    next.ninth = upper(kNinth, ninthMentioned, state.ninth);
    next.eleventh = upper(kEleventh, anyStartsWith(selectedIds, "eleventh-"), state.eleventh);
    // sixth-6 and the thirteenth ids all write kThirteenth, so either prefix counts as mentioning
    // it.
    next.thirteenth = upper(kThirteenth,
                            anyStartsWith(selectedIds, "thirteenth-") ||
                                anyStartsWith(selectedIds, "sixth-"),
                            state.thirteenth);
    // An unknown ninth id removes the ninth, and with it the tones that need one.
    if (ninthMentioned && !named[kNinth]) {
        // Done before normalisation, which would otherwise restore ninth code 4 under an eleventh
        // or thirteenth of code 3.
        if (next.eleventh == 3) next.eleventh = 0;
        if (next.thirteenth == 3) next.thirteenth = 0;
    }
    next.slashBass = state.slashBass;
    // keepSymbol is false and symbol is left empty, so the result always serializes through the
    // decomposition map.
    next.altered = false;
    next.keepSymbol = false;
    return normalizeEditableChordState(std::move(next));
}

EditableChordState normalizeEditableChordState(EditableChordState state) {
    // Three cases: a bare triad (no seventh, no sixth), a sixth chord (seventh 0, thirteenth 1),
    // and a seventh chord.
    if (state.seventh == 0 && state.thirteenth != 1) {
        // A bare triad: upper tones become added tones, altered ones have nothing to alter.
        if (state.ninth == 4) {
            state.ninth = 1;
        } else if (state.ninth != 0 && state.ninth != 1) {
            state.ninth = 0;
        }
        if (state.eleventh == 3) {
            state.eleventh = 1;
        } else if (state.eleventh != 0 && state.eleventh != 1) {
            state.eleventh = 0;
        }
        // In this branch the thirteenth is never 1, so this clears only codes 2 and 3.
        state.thirteenth = 0;
    } else if (state.seventh == 0) {
        // A sixth chord keeps its ninth as it is.
        if (state.eleventh == 3) state.eleventh = 1;
    } else {
        // A sixth over an altered ninth (code 2 or higher) becomes the full thirteenth 3;
        // otherwise an added ninth becomes the full ninth. With seventh 1, ninth 0 and eleventh 1,
        // the eleventh becomes 3 and then the ninth is filled in as 4.
        if (state.thirteenth == 1 && state.ninth >= 2) {
            state.thirteenth = 3;
        } else if (state.ninth == 1) {
            state.ninth = 4;
        }
        if (state.eleventh == 1) state.eleventh = 3;
        if (state.ninth == 0 && (state.eleventh == 3 || state.thirteenth == 3)) state.ninth = 4;
    }
    return state;
}

std::string editableChordStateKey(EditableChordState const& state) {
    // Each code becomes one decimal digit, so codes must stay within 0-9; third 1, seventh 1 and
    // the rest 0 give "101000". altered, slashBass and symbol are not part of the key.
    auto digit = [](std::uint8_t code) { return static_cast<char>('0' + code); };
    return std::string{digit(state.third),   digit(state.fifth),    digit(state.seventh),
                       digit(state.ninth),   digit(state.eleventh), digit(state.thirteenth)};
}

std::optional<std::string> serializeEditableChordState(EditableChordState const& state) {
    // A kept symbol that resolves is returned as stored, not in its canonical spelling.
    if (state.keepSymbol && !state.symbol.empty() && ChordQuality::fromSymbol(state.symbol)) {
        return state.symbol;
    }
    auto const& map = reverseMap();
    // A copy is normalised first, so an unnormalised state finds the same entry as its normalised
    // form; no entry gives nullopt.
    auto const found = map.find(editableChordStateKey(normalizeEditableChordState(state)));
    if (found == map.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> projectedActiveModifierIds(EditableChordState const& state) {
    std::vector<std::string> ids;
    ids.reserve(7);
    // Third and fifth always contribute one id each: code 0, or any code not listed, shows as
    // major and perfect.
    switch (state.third) {
        case 1: ids.emplace_back("third-minor"); break;
        case 2: ids.emplace_back("third-sus2"); break;
        case 3: ids.emplace_back("third-sus4"); break;
        default: ids.emplace_back("third-major"); break;
    }
    switch (state.fifth) {
        case 1: ids.emplace_back("fifth-flat5"); break;
        case 2: ids.emplace_back("fifth-sharp5"); break;
        default: ids.emplace_back("fifth-perfect"); break;
    }
    switch (state.seventh) {
        case 1: ids.emplace_back("seventh-flat7"); break;
        case 2: ids.emplace_back("seventh-major7"); break;
        case 3: ids.emplace_back("seventh-dim7"); break;
        default: break;
    }
    switch (state.ninth) {
        case 1: ids.emplace_back("ninth-add9"); break;
        case 2: ids.emplace_back("ninth-flat9"); break;
        case 3: ids.emplace_back("ninth-flat9sharp9"); break;
        case 4: ids.emplace_back("ninth-9"); break;
        case 5: ids.emplace_back("ninth-sharp9"); break;
        default: break;
    }
    switch (state.eleventh) {
        case 1: ids.emplace_back("eleventh-add11"); break;
        case 2: ids.emplace_back("eleventh-flat11"); break;
        case 3: ids.emplace_back("eleventh-11"); break;
        case 4: ids.emplace_back("eleventh-sharp11"); break;
        default: break;
    }
    switch (state.thirteenth) {
        // Code 1 shows as sixth-6 without a seventh and as thirteenth-add13 with one.
        case 1: ids.emplace_back(state.seventh != 0 ? "thirteenth-add13" : "sixth-6"); break;
        case 2: ids.emplace_back("thirteenth-flat13"); break;
        case 3: ids.emplace_back("thirteenth-13"); break;
        default: break;
    }
    if (state.slashBass) ids.emplace_back("slash");
    return ids;
}

}  // namespace tonquill
