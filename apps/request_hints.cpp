/*
 * Builds plain-text hints for a script line that the engine would refuse, misread or silently
 * change. readScriptLine splits the line into a request type and parsed JSON, or a discarded value
 * plus any curly-quote diagnosis. lineHints adds the preset-library and user-settings hints, then
 * addRequestHints picks the command, preset, render, setting or core-request checks by type. The
 * checks compare members with the MemberRow tables, values with the closed sets that
 * buildClosedSets makes once, and chord text with the chord parser. Each check adds to one
 * HintList, usually under a hintKey and with a lambda that composes the text, and every loop stops
 * once hints.check() returns false.
 */
#include "request_hints.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <utility>

#include "chord_spelling.hpp"
#include "hint_text.hpp"
#include "preset_library_hint.hpp"
#include "request_members.hpp"
#include "user_settings_hint.hpp"
#include "tonquill/core/parse_chord_request.hpp"
#include "tonquill/core/request_json.hpp"
#include "tonquill/core/request_routes.hpp"
#include "tonquill/document/document_contract.hpp"
#include "tonquill/document/json_read.hpp"
#include "tonquill/document/rhythm_pattern.hpp"
#include "tonquill/generation/local/generation_output.hpp"
#include "tonquill/generation/local/lock_context.hpp"
#include "tonquill/host/user_settings_contract.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/style_definition.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill::run {

namespace {

using nlohmann::json;

// Quotes each value with inQuotes and joins them with ", ", so {"major", "minor"} becomes the two
// names quoted and comma-separated; an empty list gives an empty string.
std::string listed(std::vector<std::string> const& values) {
    std::string out;
    for (std::string const& value : values) out += (out.empty() ? "" : ", ") + inQuotes(value);
    return out;
}

// Lowercases ASCII and drops underscores, hyphens and spaces, so "Kenny Barron", "kenny-barron"
// and "KENNY_BARRON" all fold to "kennybarron"; name comparisons here run on folded text.
std::string folded(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != '_' && c != '-' && c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Edits between two names, a swap of neighbours counting as one ("styel" is one from "style").
// Both are at most kMaxSuggestedNameBytes long.
std::size_t editDistance(std::string const& a, std::string const& b) {
    // d[i][j] holds the edits between the first i bytes of a and the first j bytes of b; the table
    // has (a.size()+1) × (b.size()+1) cells, which the length bound keeps small.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // Turning a prefix into the empty string costs one deletion per byte, and the reverse costs
    // one insertion per byte.
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The cheapest of a deletion, an insertion, or a substitution, where the substitution
            // costs nothing when the bytes are equal.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Two swapped neighbours cost one edit. For "styel" and "style" at i = j = 5, a[4]
            // equals b[3] and a[3] equals b[4], so d[5][5] = d[3][3] + 1 = 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The views point into `values`, so the vector must outlive them; the sets from closedSet are
// static and do.
std::vector<std::string_view> views(std::vector<std::string> const& values) { return {values.begin(), values.end()}; }

std::string didYouMean(std::string_view name, std::vector<std::string_view> const& known) {
    std::string_view const near = nearestName(name, known);
    // The leading "; " lets callers append the suggestion directly after their own text; when
    // nothing is near, the result is empty.
    return near.empty() ? std::string() : "; did you mean " + inQuotes(near) + "?";
}

// A style named as the page shows it ("Open") rather than by its id ("kenny-barron").
std::string styleByDisplayName(std::string_view text) {
    // Uses the same length bound as nearestName, so a long value costs no folding.
    if (text.size() > kMaxSuggestedNameBytes) return {};
    std::string const wanted = folded(text);
    for (StyleDefinition const& row : styleDefinitions()) {
        // Compares folded forms, so "Open", "open" and "OPEN" all match a row whose name folds to
        // "open", and the hint names that row's id.
        if (folded(row.name) == wanted) {
            return "; did you mean " + inQuotes(row.id) + "? (" + inQuotes(row.name) + " is the name the page shows for it)";
        }
    }
    return {};
}

// "… has no member "x"; did you mean "y"?" or, with nothing close, the members it reads.
std::string unknownName(std::string const& owner, std::string_view noun, std::string_view name,
                        std::vector<std::string_view> const& known) {
    // A close name wins; otherwise an empty `known` says the owner reads nothing, and any other
    // `known` is listed in full, unquoted.
    std::string text = owner + " has no " + std::string(noun) + " " + inQuotes(name);
    if (std::string suggestion = didYouMean(name, known); !suggestion.empty()) return text + suggestion;
    if (known.empty()) return text + " (it reads none)";
    std::string names;
    for (std::string_view const knownName : known) names += (names.empty() ? "" : ", ") + std::string(knownName);
    return text + " (it reads: " + names + ")";
}

// Each key of `object` that appears in neither `known` nor `alsoRead` gets one hint, keyed by
// owner and name. `alsoRead` holds members that are accepted but left out of the suggestions and
// of the list of what the owner reads. A value that is not an object is skipped.
void checkMembers(HintList& hints, std::string const& owner, json const& object, std::vector<std::string_view> const& known,
                  std::vector<std::string_view> const& alsoRead = {}) {
    if (!object.is_object()) return;
    for (auto it = object.begin(); it != object.end() && hints.check(); ++it) {
        std::string const& name = it.key();
        if (std::find(known.begin(), known.end(), name) != known.end()) continue;
        if (std::find(alsoRead.begin(), alsoRead.end(), name) != alsoRead.end()) continue;
        // The lambda captures owner, name and known by reference, and all three are live for the
        // duration of this call.
        hints.add(hintKey({"member", owner, name}), [&] { return unknownName(owner, "member", name, known); });
    }
}

// "style" is tested with parseVoicingStyle rather than the id list, and "genre" is compared after
// canonicalGenreName. Every other set needs an exact match, and a set name closedSet does not know
// has an empty list, so every text falls outside it.
bool isInSet(std::string_view set, std::string const& text) {
    if (set == "style") return parseVoicingStyle(text).has_value();
    std::vector<std::string> const& values = closedSet(set);
    if (set == "genre") return std::find(values.begin(), values.end(), canonicalGenreName(text)) != values.end();
    return std::find(values.begin(), values.end(), text) != values.end();
}

// A string member whose value is outside its closed set; `fate` says what the engine does with it.
void checkValue(HintList& hints, std::string const& owner, json const& object, std::string_view member,
                std::string_view set, std::string_view fate = {}) {
    if (!object.is_object()) return;
    auto const it = object.find(member);
    if (it == object.end()) return;
    // Numbers only for a numeric set; a value of another JSON type is the reply's to refuse.
    if (!it->is_string() && !(set == "diatonicExtension" && it->is_number_integer())) return;
    // An integer diatonicExtension is dumped to text: 9 becomes "9", which is in the set of "3",
    // "7" and "9", while 5 becomes "5" and draws a hint.
    std::string const text = it->is_string() ? it->get<std::string>() : it->dump();
    if (isInSet(set, text)) return;
    // The key carries the JSON kind, so the string "5" and the number 5 make distinct hints.
    hints.add(hintKey({"value", owner, member, it->is_string() ? "string" : "number", text, set, fate}), [&] {
        std::vector<std::string> const& values = closedSet(set);
        // Numbers are shown bare and strings quoted, matching how the value was sent.
        std::string hint = owner + " " + inQuotes(member) + ": " + (it->is_string() ? inQuotes(text) : text) + " is none of " +
                           listed(values);
        // For a style, the match on a display name takes the place of the edit-distance guess; a
        // number never gets a did-you-mean.
        std::string const byName = set == "style" && it->is_string() ? styleByDisplayName(text) : std::string();
        if (!byName.empty()) {
            hint += byName;
        } else if (it->is_string()) {
            hint += didYouMean(text, views(values));
        }
        if (!fate.empty()) hint += " (" + std::string(fate) + ")";
        return hint;
    });
}

// Every kind not tested above, integers and floats alike, is named "a number".
std::string typeName(json const& value) {
    if (value.is_string()) return "a string";
    if (value.is_boolean()) return "a boolean";
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array";
    if (value.is_null()) return "null";
    return "a number";
}

// A member of a JSON type other than the one the engine reads it as.
void checkTypes(HintList& hints, std::string const& owner, json const& object, MemberRow const& row) {
    // Only members the row lists are tested, and absent ones are skipped. JsonRead::any fits
    // anything, and JsonRead::number also accepts a boolean, so true sent for a numeric member
    // draws no hint.
    if (!object.is_object()) return;
    for (Member const& member : row.members) {
        auto const it = object.find(member.name);
        if (it == object.end()) continue;
        bool fits = true;
        switch (member.read) {
            case JsonRead::any: break;
            case JsonRead::text: fits = it->is_string(); break;
            case JsonRead::number: fits = it->is_number() || it->is_boolean(); break;
            case JsonRead::boolean: fits = it->is_boolean(); break;
            case JsonRead::object: fits = it->is_object(); break;
            case JsonRead::array: fits = it->is_array(); break;
        }
        if (fits) continue;
        // This hint is added without a hintKey, unlike the member and value hints.
        hints.add([&] {
            return owner + " " + inQuotes(member.name) + ": " + shownValue(*it) + " is " + typeName(*it) +
                   ", but it is read as " + std::string(jsonReadName(member.read)) +
                   "; the request fails with \"Request handling failed\"";
        });
    }
}

// Appended wherever a Roman numeral stands in for a chord symbol.
std::string const kRomanOnly = "Roman numerals are output only: the replies give them, requests take chord symbols";

// What to write for a rest where one chord symbol is read: a slot of generate_progression is a
// chord to voice, with no length, and a request that reads a chord takes no rest.
constexpr char kNoRestInRequest[] = " takes a chord symbol and has no rest (a rest is `r` in a progression text only)";
constexpr char kNoRestInSlot[] =
    "a slot takes a chord symbol and has no rest (a rest is `r` in a progression text only): leave the slot out";

// "is read as B sus4♭9; for B-flat write Bb9sus4": the replies stay as the engine reads the symbol.
std::string misreadText(GlyphRootReading const& misread) {
    // Joins the three fields of the reading into one clause: how the engine reads the symbol, what
    // was meant, and the ASCII spelling to write.
    return "is read as " + misread.asRead + "; for " + misread.meant + " write " + misread.ascii;
}

// A chord symbol the engine reads as none for a cause a hint can name: a Roman numeral, a root or
// slash bass written with a Unicode accidental, full-width characters, a blank inside, or, with
// `restAdvice`, a rest ("N.C.", "r"), which the advice says how to write where this member is read.
void checkChordSymbol(HintList& hints, std::string const& owner, json const& object, std::string_view member,
                      std::string_view restAdvice = {}) {
    // A member that is absent, or is not a string, is left to the other checks.
    if (!object.is_object()) return;
    auto const it = object.find(member);
    if (it == object.end() || !it->is_string()) return;
    std::string const& text = it->get_ref<std::string const&>();
    auto const where = [&] { return owner + " " + inQuotes(member) + ": " + inQuotes(text); };
    // The key includes restAdvice, so the same text in two members with different advice stays two
    // hints.
    auto const key = [&](std::string_view kind) { return hintKey({"chord", kind, owner, member, text, restAdvice}); };
    // A symbol that parses draws a hint only when its root is a glyph that the engine reads as
    // something else.
    if (Chord::parse(text)) {
        if (std::optional<GlyphRootReading> const misread = glyphRootMisread(text)) {
            hints.add(key("glyph root"), [&] { return where() + " " + misreadText(*misread); });
        }
        return;
    }
    // The first matching cause wins, so one member gets at most one hint. The order is a
    // respelling, then a rest (only when advice is given), then pasted characters, then a Roman
    // numeral.
    if (std::optional<Respelling> const respelled = respelledChord(text)) {
        hints.add(key("spelling"), [&] { return where() + " " + respellingSlip(*respelled) + "; write " + respelled->ascii; });
    } else if (!restAdvice.empty() && isRestSpelling(text)) {
        hints.add(key("rest"), [&] { return where() + " is no chord; " + std::string(restAdvice); });
    } else if (std::string const pasted = pastedSlip(text); !pasted.empty()) {
        hints.add(key("pasted"), [&] { return where() + " " + pasted; });
    } else if (looksRomanNumeral(text)) {
        hints.add(key("roman"), [&] { return where() + " is a Roman numeral; " + kRomanOnly; });
    }
}

// A word of a progression text that is the rest of the word before it ("maj7" of "C maj7"), where
// a blank splits one chord in two; the chord written whole, or empty.
std::string splitChord(std::string_view previous, std::string_view word) {
    // A chord typed whole starts with a capital letter; only another word costs a parse.
    if (previous.empty() || word.empty() || (word[0] >= 'A' && word[0] <= 'G')) return {};
    // The rest of a symbol holds a letter or a number ("maj7", "7"); a mark alone ("-", "/", "+")
    // between chords is a separator a chart uses, and joined it would be another chord ("C-").
    if (std::none_of(word.begin(), word.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
        // For example, "C -" stays two words, while "C maj7" is considered for joining.
        return {};
    }
    // A joined word beyond the suggestion bound is never offered.
    if (previous.size() + word.size() > kMaxSuggestedNameBytes) return {};
    std::string whole = std::string(previous) + std::string(word);
    // The word must fail to parse on its own, and the join must parse. In "C maj7", "maj7" fails
    // and "Cmaj7" parses, so "Cmaj7" is returned. In "C 7", "7" fails and "C7" parses.
    if (Chord::parse(word) || !Chord::parse(whole)) return {};
    return whole;
}

// A progression text, token by token as the engine splits it (at blanks, "|" and ","): a Roman
// numeral, another spelling of a rest, a root with a Unicode accidental, full-width characters or
// a chord split by a blank is an invalid chord there, and only the reply's parseError says so.
void checkProgressionText(HintList& hints, std::string const& owner, json const& holder, std::string_view member) {
    // A missing member or a non-string member is skipped.
    if (!holder.is_object()) return;
    auto const it = holder.find(member);
    if (it == holder.end() || !it->is_string()) return;
    std::string_view const text = it->get_ref<std::string const&>();
    auto const separator = [](char c) { return c == '|' || c == ',' || std::isspace(static_cast<unsigned char>(c)); };
    // The scan walks tokens directly in the member's text, and the string_views point into that
    // text.
    std::size_t at = 0;
    std::string_view previous;  // the word before, when only a blank stands between
    // The last split looked at, which a text repeats ("C maj7 | C maj7"): one parse for all.
    std::string_view splitBefore;
    std::string_view splitWord;
    std::string splitWhole;
    while (at < text.size()) {
        // `end` marks where the run of separators in front of the next token begins.
        std::size_t const end = at;
        while (at < text.size() && separator(text[at])) ++at;
        // True when only spaces or tabs stand between this token and the last one. Before the
        // first token the range is empty, so it is true, but `previous` is still empty there.
        bool const blankOnly = std::all_of(text.begin() + static_cast<std::ptrdiff_t>(end),
                                           text.begin() + static_cast<std::ptrdiff_t>(at),
                                           [](char c) { return c == ' ' || c == '\t'; });
        std::size_t const start = at;
        while (at < text.size() && !separator(text[at])) ++at;
        // A run of separators at the end of the text leaves an empty token and ends the scan, as
        // does a full hint list.
        if (start == at || !hints.check()) return;
        std::string_view const token = text.substr(start, at - start);
        // After a "|" or "," there is no previous word, so "C | maj7" is never offered as one
        // chord.
        std::string_view const before = blankOnly ? previous : std::string_view();
        previous = token;
        // Rests pass without a hint but still become `previous`.
        if (token == "r" || token == "R") continue;
        auto const where = [&] { return owner + " " + inQuotes(member) + ": " + inQuotes(token); };
        auto const key = [&](std::string_view kind) { return hintKey({"word", kind, owner, member, token}); };
        // Only the first matching cause is hinted for each token. The respelling, pasted and Roman
        // tests apply only to a token that does not parse on its own.
        if (looksLikeRestSpelling(token)) {
            hints.add(key("rest"), [&] { return where() + " is no chord; a rest is `r`"; });
        } else if (std::string const mark = separatorMark(token, before); !mark.empty()) {
            hints.add(hintKey({"word", "mark", owner, member, token, mark}), [&] { return where() + " " + mark; });
        } else if (std::optional<GlyphRootReading> const misread = glyphRootMisread(token)) {
            hints.add(key("glyph root"), [&] { return where() + " " + misreadText(*misread); });
        } else if (std::optional<Respelling> const respelled = respelledChord(token); respelled && !Chord::parse(token)) {
            hints.add(key("spelling"), [&] { return where() + " " + respellingSlip(*respelled) + "; write " + respelled->ascii; });
        } else if (std::string const pasted = pastedSlip(token); !pasted.empty() && !Chord::parse(token)) {
            hints.add(key("pasted"), [&] { return where() + " " + pasted; });
        } else if (looksRomanNumeral(token) && !Chord::parse(token)) {
            hints.add(key("roman"), [&] { return where() + " is a Roman numeral; " + kRomanOnly; });
        } else if (!before.empty()) {
            // Reuses the last splitChord result when the same pair comes back, so "C maj7 | C
            // maj7" parses the join once.
            if (before != splitBefore || token != splitWord) {
                splitBefore = before;
                splitWord = token;
                splitWhole = splitChord(before, token);
            }
            // An empty result means the pair is not one chord split in two, so no hint is added.
            if (splitWhole.empty()) continue;
            // The key carries both words, so each distinct split draws one hint.
            hints.add(hintKey({"word", "split", owner, member, before, token}), [&] {
                return where() + " is no chord: the blank before it splits " + inQuotes(std::string(before) + " " + std::string(token)) +
                       " in two; write " + splitWhole;
            });
        }
    }
}

// A respelling is named first, then pasted characters. Otherwise the symbol is called no chord
// symbol, with the Roman-numeral note when it looks like one, and `fate` closes every form.
std::string chordHint(std::string const& owner, std::string const& what, std::string const& symbol, std::string const& fate) {
    std::string hint = owner + " " + what + " " + inQuotes(symbol);
    if (std::optional<Respelling> const respelled = respelledChord(symbol)) {
        return hint + " " + respellingSlip(*respelled) + ", so " + fate + "; write " + respelled->ascii;
    }
    if (std::string const pasted = pastedSlip(symbol); !pasted.empty()) return hint + " " + pasted + ", so " + fate;
    hint += " is no chord symbol";
    if (looksRomanNumeral(symbol)) hint += " (" + kRomanOnly + ")";
    return hint + "; " + fate;
}

// Entries may be strings or objects with a "symbol". An object without "symbol", or a symbol that
// is not a string, is skipped.
void checkChordList(HintList& hints, std::string const& owner, json const& request, char const* member) {
    auto const it = request.find(member);
    if (it == request.end() || !it->is_array()) return;
    for (std::size_t i = 0; i < it->size() && hints.check(); ++i) {
        json const& entry = (*it)[i];
        json const* symbol = &entry;
        if (entry.is_object()) {
            auto const named = entry.find("symbol");
            if (named == entry.end()) continue;
            symbol = &*named;
        }
        if (!symbol->is_string()) continue;
        std::string const& text = symbol->get_ref<std::string const&>();
        // Scoped to this one entry, with its 1-based number, so entry 1 is the array's first.
        HintList::Entry const at(hints, "entry", i + 1);
        // A symbol that parses is hinted only for a misread glyph root; one that does not parse
        // gets the chordHint text.
        if (Chord::parse(text)) {
            if (std::optional<GlyphRootReading> const misread = glyphRootMisread(text)) {
                hints.add(hintKey({"entry", "glyph root", owner, member, text}), [&] {
                    return owner + " " + member + " " + kEntryMark + " " + inQuotes(text) + " " + misreadText(*misread);
                });
            }
            continue;
        }
        hints.add(hintKey({"entry", owner, member, text}),
                  [&] { return chordHint(owner, std::string(member) + " " + kEntryMark, text, "it is left out"); });
    }
}

// A member that is absent or not a string is left alone.
void checkSingleChord(HintList& hints, std::string const& owner, json const& request, char const* member) {
    auto const it = request.find(member);
    if (it == request.end() || !it->is_string()) return;
    std::string const& text = it->get_ref<std::string const&>();
    if (!Chord::parse(text)) {
        // These hints carry no hintKey.
        hints.add([&] { return chordHint(owner, member, text, "it is read as none"); });
    } else if (std::optional<GlyphRootReading> const misread = glyphRootMisread(text)) {
        hints.add([&] { return owner + " " + member + " " + inQuotes(text) + " " + misreadText(*misread); });
    }
}

// Checks each event's "part" against the closed "part" set. An event that is not an object is
// skipped inside checkValue.
void checkRhythmEvents(HintList& hints, std::string const& owner, json const& holder) {
    if (!holder.is_object()) return;
    auto const events = holder.find("events");
    if (events == holder.end() || !events->is_array()) return;
    std::string const eventOwner = owner + " event";
    for (auto event = events->begin(); event != events->end() && hints.check(); ++event) {
        checkValue(hints, eventOwner, *event, "part", "part");
    }
}

// Appended to a hint for a rhythm pattern that is neither built in nor "custom".
constexpr char kRhythmFails[] =
    "it is stored, but the document cannot be played with it: a change of a document with chords, this one or the "
    "next, fails with \"Trigger rhythm preset could not be resolved\"";

// The swing of a rhythm section: its mode and an amount outside the range the page offers.
void checkSwing(HintList& hints, std::string const& owner, json const& rhythm) {
    // Swing checks run only when "swing" is an object; the amount is tested only when it is a
    // number.
    auto const swing = rhythm.find("swing");
    if (swing == rhythm.end() || !swing->is_object()) return;
    checkValue(hints, owner + " swing", *swing, "mode", "swingMode", "read as \"swing16\", swinging half beats");
    auto const amount = swing->find("amount");
    if (amount == swing->end() || !amount->is_number()) return;
    // The range comes from the document contract, so the hint follows any bounds that contract
    // sets.
    json const& range = projectDocumentContract()["constraints"]["rhythmSwingAmount"];
    std::int64_t const value = readJsonInt32(*amount);  // as the document stores it
    std::int64_t const lowest = range["minimum"].get<std::int64_t>();
    std::int64_t const highest = range["maximum"].get<std::int64_t>();
    // An amount inside the contract range gets no hint.
    if (value >= lowest && value <= highest) return;
    hints.add([&] {
        // The off-beat of each swing unit moves to 1/2 + amount/600 of the unit.
        double const at = 0.5 + static_cast<double>(value) / 600.0;
        char where[64];
        // "%.3g" keeps three significant digits, so 0.6666… prints as "0.667".
        std::snprintf(where, sizeof where, "%.3g", at);
        return owner + " swing \"amount\": " + std::to_string(value) + " is outside " + std::to_string(lowest) + " to " +
               std::to_string(highest) + "; it is stored and rendered as is: the off-beat plays at " + where +
               " of each swing unit (" + std::to_string(highest) + " puts it at 2/3" +
               (at >= 1.0 || at <= 0.0 ? ", and past the unit notes change places" : "") + ")";
    });
}

// A rhythm section: its pattern must be built in or "custom", or the document cannot be played.
void checkRhythm(HintList& hints, std::string const& owner, json const& rhythm) {
    // A rhythm that is not an object is skipped.
    if (!rhythm.is_object()) return;
    auto const pattern = rhythm.find("pattern");
    if (pattern != rhythm.end() && pattern->is_string()) {
        std::string const& id = pattern->get_ref<std::string const&>();
        std::vector<std::string> const& patterns = closedSet("pattern");
        // The set includes "custom", which buildClosedSets appends after the built-in ids.
        if (std::find(patterns.begin(), patterns.end(), id) == patterns.end()) {
            hints.add([&] {
                std::string hint = owner + " rhythm pattern " + inQuotes(id) + " is neither built in nor \"custom\"";
                if (std::string suggestion = didYouMean(id, views(patterns)); !suggestion.empty()) {
                    hint += suggestion;
                } else {
                    // With no near id, the hint points at the request that lists the built-in ids
                    // instead.
                    hint += " (get_rhythm_patterns lists the built-in ids; a preset plays as \"custom\" with its customPattern)";
                }
                return hint + "; " + kRhythmFails;
            });
        }
    }
    // The swing is checked whatever the pattern was.
    checkSwing(hints, owner + " rhythm", rhythm);
    if (auto const custom = rhythm.find("customPattern"); custom != rhythm.end()) {
        checkRhythmEvents(hints, owner + " customPattern", *custom);
    }
}

// A root hint is added only when respelledNoteName offers an ASCII spelling for the text.
void checkNoteName(HintList& hints, std::string const& owner, json const& holder, std::string_view member) {
    if (!holder.is_object()) return;
    auto const it = holder.find(member);
    if (it == holder.end() || !it->is_string()) return;
    std::optional<Respelling> const respelled = respelledNoteName(it->get_ref<std::string const&>());
    if (!respelled) return;
    hints.add([&] {
        return owner + " " + inQuotes(member) + ": " + inQuotes(it->get_ref<std::string const&>()) + " " +
               respellingSlip(*respelled) + "; write " + respelled->ascii;
    });
}

// A key section or key object: a root with a Unicode accidental is no note name to the engine;
// a mode or scale outside its set is stored, but read as another.
void checkKey(HintList& hints, std::string const& owner, json const& key, bool stored) {
    // `stored` picks the wording. A stored document keeps the bad value and reads it as the
    // fallback, while a request reads the fallback at once.
    checkNoteName(hints, owner, key, "root");
    std::string const kept = stored ? "it is stored, but the document reads it as " : "read as ";
    checkValue(hints, owner, key, "mode", "mode", kept + "\"major\": spelling, Roman numerals and voicing follow major");
    checkValue(hints, owner, key, "minorScaleType", "minorScaleType", kept + "\"natural\"");
}

// A voicing section: a default style outside the style table is stored, and fails a change that
// makes a new chord slot, which takes it; a text that keeps the slots there is taken.
void checkVoicing(HintList& hints, std::string const& owner, json const& voicing) {
    // Absent, non-string and known styles all return early, so the hint below is built only for an
    // unknown string.
    if (!voicing.is_object()) return;
    auto const style = voicing.find("defaultStyle");
    if (style == voicing.end() || !style->is_string() || isInSet("style", style->get<std::string>())) return;
    auto const autoVoicing = voicing.find("autoVoiceLeading");
    std::string failure = "\"progression slot parse failed\"";
    std::string const avl = "\"auto_voice_lead could not parse one or more slots\"";
    // With autoVoiceLeading absent or not a boolean, the hint names both failures. When it is
    // true, it names only the auto_voice_lead message. When it is false, it keeps the slot-parse
    // message.
    if (autoVoicing == voicing.end() || !autoVoicing->is_boolean()) {
        failure = avl + " (or, without autoVoiceLeading, " + failure + ")";
    } else if (autoVoicing->get<bool>()) {
        failure = avl;
    }
    checkValue(hints, owner, voicing, "defaultStyle", "style",
               "it is stored; then only a change that makes a new chord slot fails, with " + failure +
                   ", and its chords are not applied: apply_generated_progression, or a text entry "
                   "(replace_progression_text) with a chord that keeps no slot there");
}

// The hint for a blank before a text whose root the engine reads from the text as sent, where it
// finds a blank and no note name; `what` says what follows from it.
std::string dropTheBlank(std::string const& where, std::string_view text, std::string_view what) {
    // A trimmed text longer than the suggestion bound is shown as "it" rather than repeated.
    std::string_view const trimmed = withoutBlanks(text);
    return where + ": drop the blank before " + (trimmed.size() > kMaxSuggestedNameBytes ? "it" : std::string(trimmed)) +
           ": " + std::string(what);
}

// The length a local generation is asked for; 0 for none given (the engine's 4), or one it refuses.
std::uint64_t lockedLength(json const& request) {
    // Only an integer "length" of 4, 6 or 8 counts. Any other length, or none, gives 0, which
    // turns the past-length check off.
    auto const length = request.find("length");
    if (length == request.end() || !length->is_number_integer()) return 0;
    std::int64_t const value = length->get<std::int64_t>();
    return value == 4 || value == 6 || value == 8 ? static_cast<std::uint64_t>(value) : 0;
}

// The chords a generation keeps in place: each locked slot's symbol, and the key it is written in;
// the engine reads the root of each from the text as sent, so a blank before it is refused.
void checkLockContext(HintList& hints, std::string const& owner, json const& request) {
    // Runs only when "lockContext" is an object.
    auto const lock = request.find("lockContext");
    if (lock == request.end() || !lock->is_object()) return;
    std::string const refused = ", and with the blank the request is refused with ";
    if (auto const key = lock->find("sourceKey"); key != lock->end()) {
        std::string const keyOwner = owner + " lockContext sourceKey";
        checkNoteName(hints, keyOwner, *key, "root");
        // Unlike the request's own key, the source key has no default mode and reads no other.
        constexpr char kKeyRefused[] = "the request is refused with \"Invalid lock source key\"";
        // Only a key object is tested for a missing mode; a key of any other kind is left to the
        // other checks.
        if (key->is_object() && !key->contains("mode")) {
            hints.add([&] {
                return keyOwner + " has no \"mode\": the key the locked chords are written in names \"major\" or \"minor\"; " +
                       "without it " + kKeyRefused;
            });
        }
        checkValue(hints, keyOwner, *key, "mode", "mode", kKeyRefused);
        // For a key that is not an object, key->end() serves as "no root", so the test below is
        // skipped.
        auto const root = key->is_object() ? key->find("root") : key->end();
        if (root != key->end() && root->is_string()) {
            std::string const& text = root->get_ref<std::string const&>();
            // Hinted only when the text starts with a blank and the rest begins with a root token
            // that parsePitchClass accepts.
            if (startsWithBlank(text) && parsePitchClass(extractRootSpellingToken(withoutBlanks(text)))) {
                hints.add([&] {
                    return dropTheBlank(keyOwner + " \"root\": " + inQuotes(text), text,
                                        "the key's root is read from the text as sent" + refused + "\"Invalid lock source key\"");
                });
            }
        }
    }
    auto const slots = lock->find("slots");
    if (slots == lock->end() || !slots->is_array()) return;
    std::string const slotOwner = owner + " lockContext slots " + kEntryMark;
    // A slot at or past the length asked for is placed after the generated chords, one more item each.
    std::uint64_t const length = lockedLength(request);
    // Yields the slot's index only when a length is known and the index is an unsigned integer at
    // or above it. A negative or fractional index is not counted.
    auto const pastLength = [&](json const& slot) -> std::optional<std::uint64_t> {
        auto const index = slot.is_object() ? slot.find("index") : slot.end();
        if (length == 0 || index == slot.end() || !index->is_number_unsigned()) return std::nullopt;
        std::uint64_t const value = index->get<std::uint64_t>();
        return value >= length ? std::optional(value) : std::nullopt;
    };
    // More slots than the engine reads are refused: a count of them is never needed.
    std::size_t past = 0;
    // For example, with length 4 and slots at indexes 1, 4 and 5, `past` is 2. Each of the two
    // slots past the length then says the reply holds 6 items, with indexes running from 0 to 3.
    for (std::size_t i = 0; i < slots->size() && i <= kMaxLockedSlots; ++i) past += pastLength((*slots)[i]) ? 1 : 0;
    for (std::size_t i = 0; i < slots->size() && hints.check(); ++i) {
        HintList::Entry const at(hints, "entry", i + 1);
        json const& slot = (*slots)[i];
        if (std::optional<std::uint64_t> const index = pastLength(slot)) {
            std::string const shown = std::to_string(*index);
            // The key carries the length and the count of slots past it, so the same slot read
            // against another length draws its own hint.
            hints.add(hintKey({"locked past", slotOwner, shown, std::to_string(length), std::to_string(past)}), [&] {
                std::string const generated = std::to_string(length);
                return slotOwner + " \"index\": " + shown + " is not below \"length\" " + generated +
                       ": the slot is placed after the " +
                       generated + " generated chords, so the reply holds " + std::to_string(length + past) +
                       " items; the indexes of a progression of " + generated + " run from 0 to " + std::to_string(length - 1);
            });
        }
        // A locked slot may be a rest, so the rest advice explains how to write one there.
        checkChordSymbol(hints, slotOwner, slot, "symbol", "a locked rest is {\"index\", \"type\": \"rest\"}, without \"symbol\"");
        auto const symbol = slot.is_object() ? slot.find("symbol") : slot.end();
        if (symbol == slot.end() || !symbol->is_string()) continue;
        std::string const& text = symbol->get_ref<std::string const&>();
        // A leading blank before a symbol that still parses is the only case left for this hint.
        if (!startsWithBlank(text) || !Chord::parse(text)) continue;
        hints.add(hintKey({"locked blank", slotOwner, text}), [&] {
            return dropTheBlank(slotOwner + " \"symbol\": " + inQuotes(text), text,
                                "a locked chord's root is read from the text as sent" + refused +
                                    "\"Locked chord root placement could not be resolved\"");
        });
    }
}

// parse_chord names the root and the slash bass with flats or sharps as the root is written in the
// text as sent, so a blank before it can change both names (" Bb7" answers root "A#").
void checkParsedChordBlank(HintList& hints, json const& request) {
    // Parses the chord twice through handleParseRequest, once as sent and once trimmed. It hints
    // only when the text as sent parses and the two replies differ in root or bass.
    auto const chord = request.find("chord");
    if (chord == request.end() || !chord->is_string()) return;
    std::string const& text = chord->get_ref<std::string const&>();
    std::string_view const trimmed = withoutBlanks(text);
    // Without a leading blank there is nothing to compare. A long text is skipped, which keeps the
    // two extra parses short.
    if (!startsWithBlank(text) || trimmed.size() > kMaxSuggestedNameBytes) return;
    CoreReply const sent = handleParseRequest({{"chord", text}});
    CoreReply const written = handleParseRequest({{"chord", std::string(trimmed)}});
    if (sent.type != "parse_result" || sent.payload == written.payload) return;
    std::string names;
    std::string without;
    // A part missing from a reply reads as "". For " Bb7" this builds names as "the root A#" and
    // without as "Bb".
    for (char const* part : {"root", "bass"}) {
        std::string const asSent = sent.payload.value(part, "");
        std::string const asWritten = written.payload.value(part, "");
        if (asSent == asWritten) continue;
        names += (names.empty() ? "the " : " and the ") + std::string(part) + " " + asSent;
        without += (without.empty() ? "" : " and ") + asWritten;
    }
    if (names.empty()) return;
    hints.add([&] {
        return dropTheBlank("parse_chord \"chord\": " + inQuotes(text), text,
                            "the root's name is read from the text as sent, and with the blank the reply names " + names +
                                " (" + without + " without it)");
    });
}

// The bass note apply_modifiers puts under its chord is read as sent: blanks around a note name,
// or a rest, fail the request with "Invalid bass".
void checkModifierBass(HintList& hints, json const& request) {
    auto const bass = request.find("bass");
    if (bass == request.end() || !bass->is_string()) return;
    std::string const& text = bass->get_ref<std::string const&>();
    std::string_view const trimmed = withoutBlanks(text);
    std::string const where = "apply_modifiers \"bass\": " + inQuotes(text);
    // A rest is tested before blanks, so " N.C. " draws the rest hint and not the blank hint.
    if (isRestSpelling(text)) {
        hints.add([&] {
            return where + " is no note name and fails with \"Invalid bass\"; for a chord without a slash bass, leave "
                           "\"bass\" out";
        });
    } else if (trimmed.size() != text.size() && !trimmed.empty()) {
        std::optional<Respelling> const respelled = respelledNoteName(trimmed);
        // The trimmed text must be a note name, or one respelledNoteName can turn into ASCII; the
        // ASCII spelling is suggested when there is one.
        if (!respelled && !parsePitchClass(trimmed)) return;
        hints.add([&] {
            return where + ": the bass is read as sent, blanks and all, and fails with \"Invalid bass\"; write " +
                   (respelled ? respelled->ascii : std::string(trimmed));
        });
    }
}

// The items of apply_generated_progression: each chord item's "original", else its "symbol", as
// the command reads it.
void checkGeneratedItems(HintList& hints, std::string const& owner, json const& command) {
    // Only array items are walked, and items that are not objects are skipped.
    auto const items = command.find("items");
    if (items == command.end() || !items->is_array()) return;
    std::string const itemOwner = owner + " items " + kEntryMark + " chord";
    for (std::size_t i = 0; i < items->size() && hints.check(); ++i) {
        json const& item = (*items)[i];
        if (!item.is_object()) continue;
        auto const chord = item.find("chord");
        // Only items of type "chord" whose "chord" is an object are checked.
        if (item.value("type", json()) != "chord" || chord == item.end() || !chord->is_object()) continue;
        HintList::Entry const at(hints, "entry", i + 1);
        // "original" is checked when present, and "symbol" otherwise.
        checkChordSymbol(hints, itemOwner, *chord, chord->contains("original") ? "original" : "symbol",
                         "a rest is the item {\"type\": \"rest\"}");
    }
}

// The chord of a slot an insert edit puts in, which the document reads from its "original".
void checkInsertedSlot(HintList& hints, std::string const& owner, json const& edit) {
    auto const slot = edit.find("slot");
    // A rest slot, or one that is not an object, has no chord to check.
    if (slot == edit.end() || !slot->is_object() || slot->value("type", json()) == "rest") return;
    auto const chord = slot->find("chord");
    if (chord == slot->end()) return;
    checkChordSymbol(hints, owner + " slot chord", *chord, "original",
                     "an inserted rest is a slot of \"type\": \"rest\", without \"chord\"");
}

void coreRequestHints(HintList& hints, std::string const& type, json const& request, MemberRow const& row) {
    // The envelope members and the row's undocumented members are accepted without being
    // suggested.
    std::vector<std::string_view> alsoRead{"type", "request_id"};
    alsoRead.insert(alsoRead.end(), row.undocumented.begin(), row.undocumented.end());
    std::vector<std::string_view> const known = memberNames(row);
    checkMembers(hints, type, request, known, alsoRead);
    checkTypes(hints, type, request, row);
    // Values of the members this request reads; a member it does not read has its hint already.
    auto const check = [&](std::string_view member, std::string_view set, std::string_view fate = {}) {
        // A member the request does not read has its hint from checkMembers already, so its value
        // is not hinted a second time.
        if (std::find(known.begin(), known.end(), member) == known.end()) return;
        checkValue(hints, type, request, member, set, fate);
    };
    // The two requests that read a mode, a scale and a style of their own fall back silently.
    check("mode", "mode", "read as \"major\"");
    check("minorScaleType", "minorScaleType", "read as \"natural\"");
    // get_available_modifiers gets the hint with no fate text; other requests say the style is
    // read as "closed".
    check("voicingStyle", "style", type == "get_available_modifiers" ? "" : "read as \"closed\"");
    check("style", "style");
    check("genre", "genre");
    check("spellingPreference", "spellingPreference");
    check("diatonicExtension", "diatonicExtension", "read as 7");
    // A request reads a chord only when "chord" is one of its members.
    if (std::find(known.begin(), known.end(), "chord") != known.end()) {
        checkChordSymbol(hints, type, request, "chord", type + kNoRestInRequest);
    }
    // A key root, and the bass note apply_modifiers puts under its chord.
    for (std::string_view const root : {"root", "relativeToRoot", "bass"}) {
        if (std::find(known.begin(), known.end(), root) != known.end()) checkNoteName(hints, type, request, root);
    }
    if (auto const key = request.find("key"); key != request.end() && key->is_object()) {
        std::string const owner = type + " key";
        // The key object's own members are checked against the keyObject row before its values.
        checkMembers(hints, owner, *key, memberNames(*findMemberRow(MemberUnit::keyObject, "key")));
        checkKey(hints, owner, *key, false);
    }
    if (type == "generate_progression") {
        if (auto const slots = request.find("slots"); slots != request.end() && slots->is_array()) {
            // All slots share one row, looked up once before the loop.
            std::vector<std::string_view> const slotMembers =
                memberNames(*findMemberRow(MemberUnit::progressionSlot, type));
            std::string const owner = type + " " + kEntryMark;
            for (std::size_t i = 0; i < slots->size() && hints.check(); ++i) {
                // Each slot's hints are scoped to its 1-based number.
                HintList::Entry const at(hints, "slot", i + 1);
                checkMembers(hints, owner, (*slots)[i], slotMembers);
                checkValue(hints, owner, (*slots)[i], "style", "style");
                checkChordSymbol(hints, owner, (*slots)[i], "chord", kNoRestInSlot);
            }
        }
    }
    if (type == "generate_local_progression") checkLockContext(hints, type, request);
    if (type == "parse_chord") checkParsedChordBlank(hints, request);
    if (type == "apply_modifiers") checkModifierBass(hints, request);
    if (type == "get_suggestions") {
        checkChordList(hints, type, request, "prevChords");
        // "context" is checked only when "prevChords" is absent.
        if (!request.contains("prevChords")) checkChordList(hints, type, request, "context");
        checkSingleChord(hints, type, request, "currentChord");
        checkSingleChord(hints, type, request, "nextChord");
    }
}

// Only the request envelope's "type" and "request_id" are accepted beyond the row's members.
void settingHints(HintList& hints, json const& request) {
    checkMembers(hints, "set_user_setting", request, memberNames(*findMemberRow(MemberUnit::request, "set_user_setting")),
                 {"type", "request_id"});
    auto const key = request.find("key");
    if (key == request.end() || !key->is_string()) return;
    json const& contract = host::userSettingsContract();
    std::string const& name = key->get_ref<std::string const&>();
    auto const entry = contract.find(name);
    // An unknown key draws a hint that names a close setting, or lists every key the settings
    // contract holds.
    if (entry == contract.end()) {
        hints.add([&] {
            std::vector<std::string_view> keys;
            for (auto const& [known, ignored] : contract.items()) keys.push_back(known);
            return unknownName("set_user_setting", "setting", name, keys);
        });
        return;
    }
    auto const value = request.find("value");
    // Only enum settings with a "values" list and a "value" in the request are tested.
    if (entry->value("type", "") != "enum" || value == request.end() || !entry->contains("values")) return;
    json const& values = (*entry)["values"];
    // Compares JSON values, so the string "1" does not match the number 1.
    if (std::find(values.begin(), values.end(), *value) != values.end()) return;
    hints.add([&] {
        std::string valid;
        // Allowed values are shown as JSON, with strings in quotes.
        for (json const& allowed : values) valid += (valid.empty() ? "" : ", ") + allowed.dump();
        return "set_user_setting " + inQuotes(name) + ": " + shownValue(*value) + " is none of " + valid;
    });
}

// The envelope: a change names the revision it starts from; a read or a settlement names none.
void checkBaseRevision(HintList& hints, std::string const& owner, json const& request, MemberRow const& row) {
    // row.changes decides the rule. A read or settlement must not carry "baseRevision", and a
    // change must carry one.
    auto const base = request.find("baseRevision");
    std::string const refused = "the command is refused with \"" + std::string(row.name) + " fields are invalid\"";
    if (!row.changes) {
        if (base == request.end()) return;
        hints.add([&] { return owner + " takes no \"baseRevision\" (only a change of the document does); with it the command is refused"; });
        return;
    }
    if (base == request.end()) {
        hints.add([&] {
            return owner + " has no \"baseRevision\": a change names the revision it starts from (the \"revision\" of the " +
                   "last document_revision reply); without it " + refused;
        });
    } else if (!base->is_number_unsigned()) {
        hints.add([&] {
            return owner + " \"baseRevision\": " + shownValue(*base) + " is no whole number of 0 or more; " + refused;
        });
    }
}

// set_key keeps a root that is no note name where no chord slot reads it (a project without
// chords), and then every text entry fails; with chords the change is refused.
void checkStoredKeyRoot(HintList& hints, std::string const& owner, json const& key) {
    auto const root = key.find("root");
    // Hinted only for a string root that parsePitchClass rejects.
    if (root == key.end() || !root->is_string() || parsePitchClass(root->get_ref<std::string const&>())) return;
    hints.add([&] {
        // A suggested spelling is added only when respelledNoteName can offer one.
        std::optional<Respelling> const respelled = respelledNoteName(root->get_ref<std::string const&>());
        return owner + " \"root\": " + inQuotes(root->get_ref<std::string const&>()) +
               " is stored as sent on a project without chords, and then every text entry fails with \"Document key " +
               "root is invalid\" until a set_key names a root the engine reads" +
               (respelled ? " (" + respelled->ascii + ")" : std::string()) +
               "; with chords the change is refused";
    });
}

// A command sent without its envelope ({"type": "set_key", ...} as the whole message): the
// envelope's members are missing, and the command's own are none of them. True when hinted.
bool checkBareCommand(HintList& hints, json const& request) {
    // A message with "command" is already enveloped and is left to the normal checks.
    if (request.contains("command")) return false;
    auto const named = request.find("type");
    if (named == request.end() || !named->is_string()) return false;
    // The bare message's type must name a command row; other types are not treated as bare
    // commands.
    MemberRow const* row = findMemberRow(MemberUnit::command, named->get_ref<std::string const&>());
    if (row == nullptr) return false;
    hints.add([&] {
        json body = json::object();
        // The body keeps every member except the envelope's.
        for (auto const& [name, value] : request.items()) {
            if (name == "type" || name == "schemaVersion" || name == "transactionId" || name == "baseRevision" ||
                name == "responseTarget") {
                continue;
            }
            body[name] = value;
        }
        // The command's type first, as the requests are written.
        std::string command = shownValue(body);
        // Inserts the type just after the body's opening brace. {"type":"set_key","key":{…}}
        // becomes {"type":"set_key","key":{…}} inside "command", and an empty body becomes
        // {"type":"…"}.
        command.insert(1, "\"type\":" + shownValue(*named) + (body.empty() ? "" : ","));
        // Shows the given envelope value when the message has one, and a placeholder otherwise.
        auto const member = [&](char const* name, std::string const& otherwise) {
            auto const given = request.find(name);
            return std::string("\"") + name + "\":" + (given != request.end() ? shownValue(*given) : otherwise) + ",";
        };
        std::string envelope = member("schemaVersion", "1") + member("transactionId", "\"t-1\"");
        // Only a change needs "baseRevision", so only a change shows it.
        if (row->changes) envelope += member("baseRevision", "N");
        std::string hint = "document_command takes its command inside an envelope: document_command {" + envelope +
                           "\"command\":" + command + "}";
        if (row->changes && !request.contains("baseRevision")) {
            hint += " (N: the \"revision\" of the last document_revision reply)";
        }
        return hint;
    });
    return true;
}

void commandHints(HintList& hints, json const& request) {
    // A bare command gets one hint and no further checks.
    if (checkBareCommand(hints, request)) return;
    checkMembers(hints, "document_command", request,
                 memberNames(*findMemberRow(MemberUnit::commandEnvelope, "document_command")));
    auto const command = request.find("command");
    if (command == request.end() || !command->is_object()) return;
    auto const named = command->find("type");
    if (named == command->end() || !named->is_string()) return;
    std::string const& type = named->get_ref<std::string const&>();
    MemberRow const* row = findMemberRow(MemberUnit::command, type);
    // An unknown command type draws one hint naming a close type, or listing every command type.
    if (row == nullptr) {
        hints.add([&] { return unknownName("document_command", "command", type, rowNames(MemberUnit::command)); });
        return;
    }
    std::string const owner = "document_command " + type;
    checkBaseRevision(hints, owner, request, *row);
    checkMembers(hints, owner, *command, memberNames(*row), {"type"});
    // set_parallel_mode carries its mode and scale on the command itself, not in a key object.
    if (type == "set_parallel_mode") checkKey(hints, owner, *command, true);
    if (auto const key = command->find("key"); key != command->end() && key->is_object()) {
        checkKey(hints, owner + " key", *key, true);
        // Only set_key stores a root that no chord reads, so only it draws this hint.
        if (type == "set_key") checkStoredKeyRoot(hints, owner + " key", *key);
    }
    if (type == "set_rhythm") {
        if (auto const rhythm = command->find("rhythm"); rhythm != command->end()) checkRhythm(hints, owner, *rhythm);
    }
    if (auto const voicing = command->find("voicing"); voicing != command->end()) {
        checkVoicing(hints, owner + " voicing", *voicing);
    }
    if (type == "replace_progression_text") checkProgressionText(hints, owner, *command, "text");
    if (type == "apply_generated_progression") checkGeneratedItems(hints, owner, *command);
    if (type == "restore_project_snapshot") {
        auto const state = command->find("documentState");
        // Returning here ends the checks, and none of the checks after this block apply to
        // restore_project_snapshot.
        if (state == command->end() || !state->is_object()) return;
        if (auto const progression = state->find("progression"); progression != state->end()) {
            checkProgressionText(hints, owner + " progression", *progression, "input");
        }
        if (auto const rhythm = state->find("rhythm"); rhythm != state->end()) checkRhythm(hints, owner, *rhythm);
        if (auto const key = state->find("key"); key != state->end()) checkKey(hints, owner + " key", *key, true);
        if (auto const voicing = state->find("voicing"); voicing != state->end()) {
            checkVoicing(hints, owner + " voicing", *voicing);
        }
    }
    if (type == "apply_slot_edits") {
        auto const edits = command->find("edits");
        if (edits == command->end() || !edits->is_array()) return;
        // Edits that are not objects, or that lack a string "type", are skipped.
        for (auto it = edits->begin(); it != edits->end() && hints.check(); ++it) {
            json const& edit = *it;
            if (!edit.is_object()) continue;
            auto const editNamed = edit.find("type");
            if (editNamed == edit.end() || !editNamed->is_string()) continue;
            std::string const& editType = editNamed->get_ref<std::string const&>();
            MemberRow const* editRow = findMemberRow(MemberUnit::slotEdit, editType);
            if (editRow == nullptr) {
                // The key names the edit type, so a repeated unknown type is hinted once per key.
                hints.add(hintKey({"slot edit", editType}), [&] {
                    return unknownName("apply_slot_edits", "slot edit", editType, rowNames(MemberUnit::slotEdit));
                });
                continue;
            }
            std::string const editOwner = "slot edit " + inQuotes(editType);
            checkMembers(hints, editOwner, edit, memberNames(*editRow), {"type"});
            checkValue(hints, editOwner, edit, "voicingStyle", "style");
            checkChordSymbol(hints, editOwner, edit, "symbol",
                             "a chord slot edit takes a chord symbol; for a rest there, type the progression text again "
                             "with `r` in its place");
            // Only an insert carries a slot of its own to check.
            if (editType == "insert") checkInsertedSlot(hints, editOwner, edit);
        }
    }
}

void presetHints(HintList& hints, std::string const& type, json const& request) {
    // Any type other than rhythm_preset_request is read as a gesture preset request.
    MemberUnit const unit = type == "rhythm_preset_request" ? MemberUnit::presetAction : MemberUnit::gesturePresetAction;
    auto const action = request.find("action");
    if (action == request.end() || !action->is_string()) return;
    std::string const& name = action->get_ref<std::string const&>();
    MemberRow const* row = findMemberRow(unit, name);
    // An unknown action draws one hint naming a close action, or listing the known ones.
    if (row == nullptr) {
        hints.add([&] { return unknownName(type, "action", name, rowNames(unit)); });
        return;
    }
    std::string const owner = type + " " + inQuotes(row->name);
    checkMembers(hints, owner, request, memberNames(*row));
    // Only rhythm preset actions carry events.
    if (unit == MemberUnit::presetAction) checkRhythmEvents(hints, owner, request);
}

void renderHints(HintList& hints, json const& request) {
    auto const operation = request.find("operation");
    if (operation == request.end() || !operation->is_string()) return;
    std::string const& name = operation->get_ref<std::string const&>();
    MemberRow const* row = findMemberRow(MemberUnit::renderOperation, name);
    // An unknown operation draws one hint naming a close operation, or listing the known ones.
    if (row == nullptr) {
        hints.add([&] { return unknownName("render_performance", "operation", name, rowNames(MemberUnit::renderOperation)); });
        return;
    }
    checkMembers(hints, "render_performance " + inQuotes(row->name), request, memberNames(*row), {"type", "request_id"});
}

std::map<std::string, std::vector<std::string>, std::less<>> buildClosedSets() {
    std::map<std::string, std::vector<std::string>, std::less<>> sets;
    sets["mode"] = {"major", "minor"};
    sets["minorScaleType"] = {"natural", "melodic"};
    // Kept as strings, so they can be compared with an integer value dumped to text.
    sets["diatonicExtension"] = {"3", "7", "9"};
    sets["genre"] = {genreNames().begin(), genreNames().end()};
    for (StyleDefinition const& row : styleDefinitions()) sets["style"].emplace_back(row.id);
    for (RhythmPattern const& pattern : rhythmPatterns()) sets["pattern"].push_back(pattern.id);
    // "custom" is a valid pattern beside the built-in ids.
    sets["pattern"].emplace_back("custom");
    // The rhythm part, the swing mode and the spelling preference come from the contracts, so
    // these sets follow the contracts.
    json const& enums = projectDocumentContract()["enums"];
    sets["part"] = enums["rhythmPart"].get<std::vector<std::string>>();
    sets["swingMode"] = enums["rhythmSwingMode"].get<std::vector<std::string>>();
    sets["spellingPreference"] = host::userSettingsContract()["spellingPreference"]["values"].get<std::vector<std::string>>();
    return sets;
}

}  // namespace

// Returns the known name with the fewest edits to `name`, comparing folded forms, or an empty view
// when even that one is too far off.
std::string_view nearestName(std::string_view name, std::vector<std::string_view> const& known) {
    if (name.size() > kMaxSuggestedNameBytes) return {};
    std::string const wanted = folded(name);
    std::string_view best;
    std::size_t bestDistance = 0;
    for (std::string_view const candidate : known) {
        // Known names beyond the bound are skipped, which keeps every table small.
        if (candidate.size() > kMaxSuggestedNameBytes) continue;
        std::size_t const distance = editDistance(wanted, folded(candidate));
        // On a tie the earlier candidate stays.
        if (best.empty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // The allowed distance is a third of the folded length, clamped between 1 and 3. "styel"
    // allows 1, a 12-byte name allows 3, and a 2-byte name allows 1.
    std::size_t const allowed = std::clamp<std::size_t>(wanted.size() / 3, 1, 3);
    // With an empty `known`, best stays empty, so an empty view comes back.
    return bestDistance <= allowed ? best : std::string_view();
}

std::vector<std::string> const& closedSet(std::string_view member) {
    // Built on the first call and reused after.
    static std::map<std::string, std::vector<std::string>, std::less<>> const sets = buildClosedSets();
    static std::vector<std::string> const none;
    auto const found = sets.find(member);
    // An unknown set name gets the shared empty list.
    return found == sets.end() ? none : found->second;
}

bool looksRomanNumeral(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == 'b' || text[at] == '#')) ++at;
    std::string numeral;
    // Only the letters I, V, i and v count, upper-cased, so "iv" and "IV" both give "IV".
    while (at < text.size() && std::string_view("IViv").find(text[at]) != std::string_view::npos) {
        numeral += static_cast<char>(std::toupper(static_cast<unsigned char>(text[at++])));
    }
    static constexpr std::array<std::string_view, 7> kNumerals{"I", "II", "III", "IV", "V", "VI", "VII"};
    // The letters must spell one of the seven numerals exactly, so "IIII" is no numeral.
    if (std::find(kNumerals.begin(), kNumerals.end(), numeral) == kNumerals.end()) return false;
    // After the numeral a quality ("7", "maj7", "m7b5", "dim", "sus4", "add9"), not a word ("Ivory").
    std::string_view const rest = text.substr(at);
    // A numeral that ends the text, or is followed by something other than a lowercase letter,
    // counts: "V7", "IV" and "ii/V" are all numerals.
    if (rest.empty() || !std::islower(static_cast<unsigned char>(rest[0]))) return true;
    static constexpr std::array<std::string_view, 4> kQualities{"m", "dim", "sus", "add"};
    // "o" (diminished) only alone or before a number ("viio7"), so "Ivory" stays a word.
    if (rest[0] == 'o') return rest.size() == 1 || std::isdigit(static_cast<unsigned char>(rest[1]));
    // A quality is matched as a prefix, so "m7b5" passes by its leading "m".
    return std::any_of(kQualities.begin(), kQualities.end(),
                       [&](std::string_view quality) { return rest.substr(0, quality.size()) == quality; });
}

namespace {

void addRequestHints(HintList& hints, std::string const& type, json const& message) {
    if (!message.is_object()) return;
    auto const payload = message.find("payload");
    // An object "payload" is checked when present; otherwise the message itself is.
    json const& request = payload != message.end() && payload->is_object() ? *payload : message;
    if (type == "document_command") {
        commandHints(hints, request);
    } else if (type == "rhythm_preset_request" || type == "gesture_preset_request") {
        presetHints(hints, type, request);
    } else if (type == "render_performance") {
        renderHints(hints, request);
    } else if (type == "set_user_setting") {
        settingHints(hints, request);
    } else if (MemberRow const* row = findMemberRow(MemberUnit::request, type)) {
        coreRequestHints(hints, type, request, *row);
    }
}

}  // namespace

std::vector<std::string> requestHints(std::string const& type, json const& message) {
    HintList hints;
    addRequestHints(hints, type, message);
    // Returns whatever hints the list kept.
    return std::move(hints).take();
}

namespace {

// The curly quotes a word processor or web page puts for ", as a hint names those `text` holds
// ("“ U+201C, ” U+201D"), when `text` parses with them written plain; empty otherwise. Single ones
// are made plain only in a text without double ones (beside those they are apostrophes), so a line
// costs one more parse at most.
std::string curlyQuotesRead(std::string_view text) {
    constexpr std::pair<std::string_view, std::string_view> kQuotes[] = {
        {"\u201C", "\u201C U+201C"}, {"\u201D", "\u201D U+201D"}, {"\u2018", "\u2018 U+2018"}, {"\u2019", "\u2019 U+2019"}};
    // Records which of the four quotes occur, to decide on singles and to name only those present.
    bool found[std::size(kQuotes)] = {};
    for (std::size_t i = 0; i < std::size(kQuotes); ++i) found[i] = text.find(kQuotes[i].first) != std::string_view::npos;
    bool const doubles = found[0] || found[1];
    if (!doubles && !found[2] && !found[3]) return {};
    std::string plain;
    plain.reserve(text.size());
    std::string names;
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (std::size_t i = 0; i < std::size(kQuotes) && !replaced; ++i) {
            // When double quotes are present, the single quotes (entries 2 and 3) are left as they
            // stand.
            if ((doubles && i >= 2) || text.substr(at, kQuotes[i].first.size()) != kQuotes[i].first) continue;
            plain += '"';
            at += kQuotes[i].first.size();
            replaced = true;
        }
        if (!replaced) plain += text[at++];
    }
    // No names are returned unless the text with plain quotes parses.
    if (parseRequestJson(plain).failure) return {};
    for (std::size_t i = 0; i < std::size(kQuotes); ++i) {
        // Names only the quotes that were replaced.
        if (found[i] && (!doubles || i < 2)) names += (names.empty() ? "" : ", ") + std::string(kQuotes[i].second);
    }
    return names;
}

}  // namespace

std::optional<ScriptLine> readScriptLine(std::string_view line) {
    // An empty line, or one over the hinted length, gives no ScriptLine and so no hints.
    if (line.empty() || line.size() > kMaxHintedLineBytes) return std::nullopt;
    ScriptLine out;
    std::string_view text;
    // A line that starts with '{' is bare JSON, whose type is inferred below.
    if (line[0] == '{') {
        text = line;
    } else {
        std::size_t const space = line.find_first_of(" \t");
        std::string_view const selector = line.substr(0, space);
        // "fromJweb" takes the next word as the type; a line with no word after it gives nothing.
        if (selector == "fromJweb") {
            if (space == std::string_view::npos) return std::nullopt;
            std::size_t const word = line.find_first_not_of(" \t", space);
            if (word == std::string_view::npos) return std::nullopt;
            std::size_t const end = line.find_first_of(" \t", word);
            out.type = std::string(line.substr(word, end == std::string_view::npos ? std::string_view::npos : end - word));
        } else if (findRouteInfo(std::string(selector)) != nullptr || selector == "midi_input_config_request") {
            out.type = std::string(selector);  // the bridge's settings request is a named message only
        } else {
            return std::nullopt;
        }
        // The JSON starts at the first '{' after the first word; without one, the message stays
        // discarded below.
        std::size_t const start = space == std::string_view::npos ? std::string_view::npos : line.find('{', space);
        if (start != std::string_view::npos) text = line.substr(start);
    }
    if (text.empty()) {
        // A discarded value marks a line with no JSON, which lineHints does not pass on as a
        // message.
        out.message = json(json::value_t::discarded);
        return out;
    }
    ParsedRequestJson parsed = parseRequestJson(text);
    out.message = parsed.failure ? json(json::value_t::discarded) : std::move(parsed.message);
    // Curly quotes are looked for only when the parse fails.
    if (parsed.failure) out.curlyQuotes = curlyQuotesRead(text);
    if (out.type.empty() && out.message.is_object()) {
        auto const named = out.message.find("type");
        // A "type" that is not a string leaves the type empty, so the line gets no request hints.
        if (named != out.message.end() && !named->is_string()) return out;
        try {
            out.type = inferRequestTypeFromContent(out.message);
        } catch (json::exception const&) {
            // A content the inference cannot read leaves the type empty.
            out.type.clear();
        }
    }
    return out;
}

std::vector<std::string> lineHints(ScriptLine const& line) {
    HintList hints;
    if (!line.curlyQuotes.empty()) {
        hints.add([&] {
            return "the line is no JSON as written: it quotes with curly quotes (" + line.curlyQuotes +
                   "), which JSON does not read as quotes; with plain \" (U+0022) in their place it parses";
        });
    }
    // Without a type only the curly-quote hint can apply.
    if (line.type.empty()) return std::move(hints).take();
    // First, so that it shows whatever else the line draws; it counts within the cap all the same.
    if (std::optional<std::string> library = presetLibraryHint(line.type)) hints.add([&] { return std::move(*library); });
    if (std::optional<std::string> settings = userSettingsHint(line.type)) hints.add([&] { return std::move(*settings); });
    // Request checks run only on a parsed object.
    if (line.message.is_object()) addRequestHints(hints, line.type, line.message);
    return std::move(hints).take();
}

std::vector<std::string> scriptLineHints(std::string_view line) {
    std::optional<ScriptLine> const read = readScriptLine(line);
    // A line readScriptLine rejects gives an empty list.
    return read ? lineHints(*read) : std::vector<std::string>{};
}

}  // namespace tonquill::run
