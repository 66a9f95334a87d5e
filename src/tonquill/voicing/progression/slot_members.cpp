/*
 * Finds a slot object's known members in one pass and keeps a pointer to each member's value;
 * unknown keys are skipped. The pointers point into the object, so they stay valid only while it
 * lives. textValue and boolValue read them with json::value's errors and defaults.
 */
#include "tonquill/voicing/progression/slot_members.hpp"

#include <string>

namespace tonquill::detail {

using nlohmann::json;
using namespace std::string_view_literals;

SlotMembers findSlotMembers(json::object_t const& slot) {
    SlotMembers found;
    for (auto const& [key, value] : slot) {
        std::string_view const name = key;
        // Points at the SlotMembers field to fill, or stays null for an unknown key.
        json const** member = nullptr;
        // By length first: most keys are then told apart without a comparison.
        switch (name.size()) {
            case 5:
                if (name == "chord"sv) member = &found.chord;
                else if (name == "style"sv) member = &found.style;
                else if (name == "notes"sv) member = &found.notes;
                break;
            case 6:
                if (name == "octave"sv) member = &found.octave;
                break;
            case 9:
                if (name == "inversion"sv) member = &found.inversion;
                else if (name == "drop_bass"sv) member = &found.dropBass;
                break;
            case 11:
                if (name == "manual_midi"sv) member = &found.manualMidi;
                else if (name == "auto_voiced"sv) member = &found.autoVoiced;
                break;
            case 12:
                if (name == "octave_shift"sv) member = &found.octaveShift;
                break;
            default:
                break;
        }
        if (member != nullptr) *member = &value;
    }
    return found;
}

std::string_view textValue(json const* member) {
    if (member == nullptr) return {};
    // For a present non-string member, the get<std::string> call throws the library's type error;
    // its result is discarded.
    if (!member->is_string()) static_cast<void>(member->get<std::string>());  // throws the library's 302
    return member->get_ref<std::string const&>();
}

// An absent member gives fallback; a present non-boolean member makes get<bool> throw.
bool boolValue(json const* member, bool fallback) { return member == nullptr ? fallback : member->get<bool>(); }

}  // namespace tonquill::detail
