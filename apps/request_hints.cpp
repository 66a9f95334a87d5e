#include "request_hints.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include "request_members.hpp"
#include "tonquill/core/request_routes.hpp"
#include "tonquill/document/document_contract.hpp"
#include "tonquill/document/rhythm_pattern.hpp"
#include "tonquill/generation/local/generation_output.hpp"
#include "tonquill/host/user_settings_contract.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill::run {

namespace {

using nlohmann::json;
using Hints = std::vector<std::string>;

std::string quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string listed(std::vector<std::string> const& values) {
    std::string out;
    for (std::string const& value : values) out += (out.empty() ? "" : ", ") + quote(value);
    return out;
}

std::string folded(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != '_' && c != '-' && c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Edits between two names, a swap of neighbours counting as one ("styel" is one from "style").
std::size_t editDistance(std::string const& a, std::string const& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

std::vector<std::string_view> views(std::vector<std::string> const& values) {
    return {values.begin(), values.end()};
}

// "… has no member "x"; did you mean "y"?" or, with nothing close, the members it reads.
std::string unknownName(std::string const& owner, std::string_view noun, std::string_view name,
                        std::vector<std::string_view> const& known) {
    std::string text = owner + " has no " + std::string(noun) + " " + quote(name);
    if (std::string_view const near = nearestName(name, known); !near.empty()) return text + "; did you mean " + quote(near) + "?";
    if (known.empty()) return text + " (it reads none)";
    std::string names;
    for (std::string_view const known_name : known) names += (names.empty() ? "" : ", ") + std::string(known_name);
    return text + " (it reads: " + names + ")";
}

void checkMembers(Hints& hints, std::string const& owner, json const& object, std::vector<std::string_view> known,
                  std::vector<std::string_view> const& alsoRead = {}) {
    if (!object.is_object()) return;
    std::vector<std::string_view> everything = known;
    everything.insert(everything.end(), alsoRead.begin(), alsoRead.end());
    for (auto const& [name, value] : object.items()) {
        if (std::find(everything.begin(), everything.end(), name) == everything.end()) {
            hints.push_back(unknownName(owner, "member", name, known));
        }
    }
}

// A string member whose value is outside its closed set.
void checkValue(Hints& hints, std::string const& owner, json const& object, std::string_view member,
                std::string_view set, std::string_view readAs = {}) {
    if (!object.is_object()) return;
    auto const it = object.find(std::string(member));
    if (it == object.end()) return;
    // Numbers only for a numeric set; a value of another JSON type is the reply's to refuse.
    if (!it->is_string() && !(set == "diatonicExtension" && it->is_number_integer())) return;
    std::vector<std::string> const values = closedSet(set);
    std::string const text = it->is_string() ? it->get<std::string>() : it->dump();
    bool known = std::find(values.begin(), values.end(), text) != values.end();
    if (set == "style") known = parseVoicingStyle(text).has_value();
    if (set == "genre") known = std::find(values.begin(), values.end(), canonicalGenreName(text)) != values.end();
    if (known) return;
    std::string hint = owner + " " + quote(member) + ": " + (it->is_string() ? quote(text) : text) + " is none of " + listed(values);
    if (!readAs.empty()) hint += " (read as " + std::string(readAs) + ")";
    hints.push_back(std::move(hint));
}

bool looksRoman(std::string const& text) {
    std::string letters;
    for (char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c))) letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return !letters.empty() && (letters.rfind("I", 0) == 0 || letters.rfind("V", 0) == 0);
}

std::string chordHint(std::string const& owner, std::string const& what, std::string const& symbol, std::string const& fate) {
    std::string hint = owner + " " + what + " " + quote(symbol) + " is no chord symbol";
    if (looksRoman(symbol)) hint += " (Roman numerals are not read)";
    return hint + "; " + fate;
}

void checkChordList(Hints& hints, std::string const& owner, json const& request, char const* member) {
    auto const it = request.find(member);
    if (it == request.end() || !it->is_array()) return;
    for (std::size_t i = 0; i < it->size(); ++i) {
        json const& entry = (*it)[i];
        std::string symbol;
        if (entry.is_string()) {
            symbol = entry.get<std::string>();
        } else if (entry.is_object() && entry.contains("symbol") && entry["symbol"].is_string()) {
            symbol = entry["symbol"].get<std::string>();
        } else {
            continue;
        }
        if (!Chord::parse(symbol)) {
            hints.push_back(chordHint(owner, std::string(member) + " entry " + std::to_string(i + 1), symbol, "it is left out"));
        }
    }
}

void checkSingleChord(Hints& hints, std::string const& owner, json const& request, char const* member) {
    auto const it = request.find(member);
    if (it == request.end() || !it->is_string() || Chord::parse(it->get<std::string>())) return;
    hints.push_back(chordHint(owner, member, it->get<std::string>(), "it is read as none"));
}

void checkRhythmEvents(Hints& hints, std::string const& owner, json const& holder) {
    if (!holder.is_object() || !holder.contains("events") || !holder["events"].is_array()) return;
    for (json const& event : holder["events"]) checkValue(hints, owner + " event", event, "part", "part");
}

// A rhythm section: its pattern must be built in or "custom", or the next performance of the
// document fails ("Trigger rhythm preset could not be resolved").
void checkRhythm(Hints& hints, std::string const& owner, json const& rhythm) {
    if (!rhythm.is_object()) return;
    auto const pattern = rhythm.find("pattern");
    if (pattern != rhythm.end() && pattern->is_string()) {
        std::vector<std::string> const patterns = closedSet("pattern");
        std::string const id = *pattern;
        if (std::find(patterns.begin(), patterns.end(), id) == patterns.end()) {
            std::string hint = owner + " rhythm pattern " + quote(id) + " is neither built in nor \"custom\"";
            if (std::string_view const near = nearestName(id, views(patterns)); !near.empty()) {
                hint += "; did you mean " + quote(near) + "?";
            } else {
                hint += " (get_rhythm_patterns lists the built-in ids; a preset plays as \"custom\" with its customPattern)";
            }
            hints.push_back(std::move(hint));
        }
    }
    if (rhythm.contains("customPattern")) checkRhythmEvents(hints, owner + " customPattern", rhythm["customPattern"]);
}

void coreRequestHints(Hints& hints, std::string const& type, json const& request, MemberRow const& row) {
    std::vector<std::string_view> alsoRead{"type", "request_id"};
    alsoRead.insert(alsoRead.end(), row.undocumented.begin(), row.undocumented.end());
    checkMembers(hints, type, request, row.members, alsoRead);
    // Values of the members this request reads; a member it does not read has its hint already.
    auto const check = [&](std::string_view member, std::string_view set, std::string_view readAs = {}) {
        if (std::find(row.members.begin(), row.members.end(), member) == row.members.end()) return;
        checkValue(hints, type, request, member, set, readAs);
    };
    // The two requests that read a mode, a scale and a style of their own fall back silently.
    check("mode", "mode", "\"major\"");
    check("minorScaleType", "minorScaleType", "\"natural\"");
    check("voicingStyle", "style", type == "get_available_modifiers" ? "" : "\"closed\"");
    check("style", "style");
    check("genre", "genre");
    check("spellingPreference", "spellingPreference");
    check("diatonicExtension", "diatonicExtension", "7");
    if (auto const key = request.find("key"); key != request.end() && key->is_object()) {
        std::string const owner = type + " key";
        checkMembers(hints, owner, *key, findMemberRow(MemberUnit::keyObject, "key")->members);
        checkValue(hints, owner, *key, "mode", "mode");
        checkValue(hints, owner, *key, "minorScaleType", "minorScaleType");
    }
    if (type == "generate_progression") {
        if (auto const slots = request.find("slots"); slots != request.end() && slots->is_array()) {
            MemberRow const& slotRow = *findMemberRow(MemberUnit::progressionSlot, type);
            for (std::size_t i = 0; i < slots->size(); ++i) {
                std::string const owner = type + " slot " + std::to_string(i + 1);
                checkMembers(hints, owner, (*slots)[i], slotRow.members);
                checkValue(hints, owner, (*slots)[i], "style", "style");
            }
        }
    }
    if (type == "get_suggestions") {
        checkChordList(hints, type, request, "prevChords");
        if (!request.contains("prevChords")) checkChordList(hints, type, request, "context");
        checkSingleChord(hints, type, request, "currentChord");
        checkSingleChord(hints, type, request, "nextChord");
    }
}

void settingHints(Hints& hints, json const& request) {
    checkMembers(hints, "set_user_setting", request, findMemberRow(MemberUnit::request, "set_user_setting")->members,
                 {"type", "request_id"});
    auto const key = request.find("key");
    if (key == request.end() || !key->is_string()) return;
    json const& contract = host::userSettingsContract();
    std::string const name = *key;
    if (!contract.contains(name)) {
        std::vector<std::string> keys;
        for (auto const& [known, entry] : contract.items()) keys.push_back(known);
        hints.push_back(unknownName("set_user_setting", "setting", name, views(keys)));
        return;
    }
    json const& entry = contract[name];
    auto const value = request.find("value");
    if (entry.value("type", "") != "enum" || value == request.end() || !entry.contains("values")) return;
    json const& values = entry["values"];
    if (std::find(values.begin(), values.end(), *value) != values.end()) return;
    std::string valid;
    for (json const& allowed : values) valid += (valid.empty() ? "" : ", ") + allowed.dump();
    hints.push_back("set_user_setting " + quote(name) + ": " + value->dump() + " is none of " + valid);
}

void commandHints(Hints& hints, json const& request) {
    checkMembers(hints, "document_command", request, findMemberRow(MemberUnit::commandEnvelope, "document_command")->members);
    auto const command = request.find("command");
    if (command == request.end() || !command->is_object() || !command->contains("type") || !(*command)["type"].is_string()) return;
    std::string const type = (*command)["type"];
    MemberRow const* row = findMemberRow(MemberUnit::command, type);
    if (row == nullptr) {
        hints.push_back(unknownName("document_command", "command", type, rowNames(MemberUnit::command)));
        return;
    }
    std::string const owner = "document_command " + type;
    checkMembers(hints, owner, *command, row->members, {"type"});
    if (type == "set_parallel_mode") {
        checkValue(hints, owner, *command, "mode", "mode");
        checkValue(hints, owner, *command, "minorScaleType", "minorScaleType");
    }
    if (type == "set_rhythm" && command->contains("rhythm")) checkRhythm(hints, owner, (*command)["rhythm"]);
    if (type == "restore_project_snapshot") {
        json const& state = command->value("documentState", json());
        if (state.is_object() && state.contains("rhythm")) checkRhythm(hints, owner, state["rhythm"]);
    }
    if (auto const voicing = command->find("voicing"); voicing != command->end()) {
        checkValue(hints, owner + " voicing", *voicing, "defaultStyle", "style");
    }
    if (type == "apply_slot_edits") {
        auto const edits = command->find("edits");
        if (edits == command->end() || !edits->is_array()) return;
        for (json const& edit : *edits) {
            if (!edit.is_object() || !edit.contains("type") || !edit["type"].is_string()) continue;
            std::string const editType = edit["type"];
            MemberRow const* editRow = findMemberRow(MemberUnit::slotEdit, editType);
            if (editRow == nullptr) {
                hints.push_back(unknownName("apply_slot_edits", "slot edit", editType, rowNames(MemberUnit::slotEdit)));
                continue;
            }
            std::string const editOwner = "slot edit " + quote(editType);
            checkMembers(hints, editOwner, edit, editRow->members, {"type"});
            checkValue(hints, editOwner, edit, "voicingStyle", "style");
        }
    }
}

void presetHints(Hints& hints, std::string const& type, json const& request) {
    MemberUnit const unit = type == "rhythm_preset_request" ? MemberUnit::presetAction : MemberUnit::gesturePresetAction;
    auto const action = request.find("action");
    if (action == request.end() || !action->is_string()) return;
    MemberRow const* row = findMemberRow(unit, action->get<std::string>());
    if (row == nullptr) {
        hints.push_back(unknownName(type, "action", action->get<std::string>(), rowNames(unit)));
        return;
    }
    std::string const owner = type + " " + quote(row->name);
    checkMembers(hints, owner, request, row->members);
    if (unit == MemberUnit::presetAction) checkRhythmEvents(hints, owner, request);
}

void renderHints(Hints& hints, json const& request) {
    auto const operation = request.find("operation");
    if (operation == request.end() || !operation->is_string()) return;
    MemberRow const* row = findMemberRow(MemberUnit::renderOperation, operation->get<std::string>());
    if (row == nullptr) {
        hints.push_back(unknownName("render_performance", "operation", operation->get<std::string>(),
                                    rowNames(MemberUnit::renderOperation)));
        return;
    }
    checkMembers(hints, "render_performance " + quote(row->name), request, row->members, {"type", "request_id"});
}

}  // namespace

std::string_view nearestName(std::string_view name, std::vector<std::string_view> const& known) {
    std::string const wanted = folded(name);
    std::string_view best;
    std::size_t bestDistance = 0;
    for (std::string_view const candidate : known) {
        std::size_t const distance = editDistance(wanted, folded(candidate));
        if (best.empty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    std::size_t const allowed = std::clamp<std::size_t>(wanted.size() / 3, 1, 3);
    return bestDistance <= allowed ? best : std::string_view();
}

std::vector<std::string> closedSet(std::string_view member) {
    if (member == "mode") return {"major", "minor"};
    if (member == "minorScaleType") return {"natural", "melodic"};
    if (member == "diatonicExtension") return {"3", "7", "9"};
    if (member == "genre") return {genreNames().begin(), genreNames().end()};
    if (member == "style") {
        std::vector<std::string> styles;
        for (auto style = static_cast<int>(VoicingStyle::Closed); style <= static_cast<int>(VoicingStyle::KennyBarron); ++style) {
            styles.emplace_back(voicingStyleId(static_cast<VoicingStyle>(style)));
        }
        return styles;
    }
    if (member == "pattern") {
        std::vector<std::string> ids;
        for (RhythmPattern const& pattern : rhythmPatterns()) ids.push_back(pattern.id);
        ids.emplace_back("custom");
        return ids;
    }
    if (member == "part") return projectDocumentContract()["enums"]["rhythmPart"].get<std::vector<std::string>>();
    if (member == "spellingPreference") {
        return host::userSettingsContract()["spellingPreference"]["values"].get<std::vector<std::string>>();
    }
    return {};
}

std::vector<std::string> requestHints(std::string const& type, json const& message) {
    Hints hints;
    if (!message.is_object()) return hints;
    json const& request = message.contains("payload") && message["payload"].is_object() ? message["payload"] : message;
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
    return hints;
}

std::vector<std::string> scriptLineHints(std::string const& line) {
    std::string type;
    std::string text;
    if (!line.empty() && line[0] == '{') {
        text = line;
    } else {
        std::size_t const space = line.find_first_of(" \t");
        if (space == std::string::npos) return {};
        std::string const selector = line.substr(0, space);
        std::size_t const start = line.find('{', space);
        if (start == std::string::npos) return {};
        if (selector == "fromJweb") {
            std::size_t const word = line.find_first_not_of(" \t", space);
            type = line.substr(word, line.find_first_of(" \t", word) - word);
        } else if (findRouteInfo(selector) != nullptr) {
            type = selector;
        } else {
            return {};
        }
        text = line.substr(start);
    }
    json const message = json::parse(text, nullptr, false);
    if (!message.is_object()) return {};
    if (type.empty()) {
        auto const named = message.find("type");
        if (named != message.end() && !named->is_string()) return {};
        try {
            type = inferRequestTypeFromContent(message);
        } catch (json::exception const&) {
            return {};
        }
    }
    return requestHints(type, message);
}

}  // namespace tonquill::run
