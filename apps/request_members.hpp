// The members the engine reads, for each request, document command, slot edit, render operation
// and preset action, with the JSON type it reads each as, as one table: the driver's hints name a
// member outside it and a member of another type. Setting keys and closed value sets come from
// the engine's own tables; this table holds what no engine table lists, and a test keeps it true
// to docs/requests.md.
#pragma once

#include <string_view>
#include <vector>

namespace tonquill::run {

enum class MemberUnit {
    request,           // a request type of the route table: its members besides "type" and "request_id"
    progressionSlot,   // one entry of generate_progression's "slots"
    keyObject,         // a core request's "key" object
    commandEnvelope,   // document_command itself (name "document_command")
    command,           // a document command, by its "type": members besides "type"
    slotEdit,          // an apply_slot_edits edit, by its "type": members besides "type"
    renderOperation,   // render_performance, by its "operation"
    presetAction,      // rhythm_preset_request and gesture_preset_request, by "action" (rhythm keys)
    gesturePresetAction,
};

// The JSON type the engine reads a member as; any where it takes several or the hints do not check.
enum class JsonRead {
    any,
    text,
    number,   // a number, or true and false as 1 and 0
    boolean,
    object,
    array,
};

struct Member {
    std::string_view name;
    JsonRead read = JsonRead::any;

    constexpr Member(char const* memberName) : name(memberName) {}  // NOLINT: rows list bare names
    constexpr Member(char const* memberName, JsonRead type) : name(memberName), read(type) {}
    friend bool operator==(Member const& member, std::string_view text) { return member.name == text; }
};

// "a string", "a number", ... as the hints name a JSON type.
std::string_view jsonReadName(JsonRead read);

struct MemberRow {
    MemberUnit unit;
    std::string_view name;
    std::vector<Member> members;
    // Read by the engine but meant for its developers; not in the request reference.
    std::vector<std::string_view> undocumented = {};
    // A document command that changes the document: its envelope needs "baseRevision".
    bool changes = false;
};

std::vector<MemberRow> const& memberTable();

// The names of a row's members.
std::vector<std::string_view> memberNames(MemberRow const& row);

// The row of `unit` named `name`, or null.
MemberRow const* findMemberRow(MemberUnit unit, std::string_view name);

// The names of every row of `unit` (command types, edit types, operations, actions).
std::vector<std::string_view> rowNames(MemberUnit unit);

// The genres generation knows (its genre table's display names); the engine compares them by
// letters and digits only.
std::vector<std::string_view> const& genreNames();

}  // namespace tonquill::run
