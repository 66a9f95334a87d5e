// The members the engine reads, for each request, document command, slot edit, render operation
// and preset action, as one table: the driver's hints name a member outside it. Setting keys and
// closed value sets come from the engine's own tables (closed_sets.hpp); this table holds what no
// engine table lists, and a test keeps it true to docs/requests.md.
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

struct MemberRow {
    MemberUnit unit;
    std::string_view name;
    std::vector<std::string_view> members;
    // Read by the engine but meant for its developers; not in the request reference.
    std::vector<std::string_view> undocumented = {};
};

std::vector<MemberRow> const& memberTable();

// The row of `unit` named `name`, or null.
MemberRow const* findMemberRow(MemberUnit unit, std::string_view name);

// The names of every row of `unit` (command types, edit types, operations, actions).
std::vector<std::string_view> rowNames(MemberUnit unit);

// The genres generation knows (its genre table's display names); the engine compares them by
// letters and digits only.
std::vector<std::string_view> const& genreNames();

}  // namespace tonquill::run
