/*
 * Writes a JSON value as compact text. Objects, arrays, plain ASCII strings, booleans, numbers and
 * null are written directly, and every other value or string goes to the library's serializer.
 * appendOutgoingJson recurses through containers, so every member takes the same direct path.
 */
#include "tonquill/external/outgoing_json_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace tonquill {

namespace {

using nlohmann::json;

// Not pretty-printed and with ensure_ascii on, so non-ASCII is escaped; the strict handler makes
// invalid UTF-8 throw instead of being written.
void appendWithLibrary(std::string& text, json const& value) {
    nlohmann::detail::serializer<json> writer(nlohmann::detail::output_adapter<char>(text), ' ',
                                              json::error_handler_t::strict);
    writer.dump(value, false, true, 0);
}

// Printable ASCII other than a quote or a backslash: written as it is, between quotes.
bool isPlain(std::string const& s) {
    std::size_t escaped = 0;
    for (char const ch : s) {
        auto const c = static_cast<unsigned char>(ch);
        // Counts without branching; any count above 0 sends the string to the library, which
        // escapes it.
        escaped += (c < 0x20) | (c > 0x7e) | (c == '"') | (c == '\\');
    }
    return escaped == 0;
}

template <typename Number>
void appendInteger(std::string& text, Number value) {
    // 24 characters hold any 64-bit value with its sign.
    std::array<char, 24> digits;
    char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text.append(digits.data(), end);
}

void appendFloat(std::string& text, double value) {
    if (!std::isfinite(value)) {
        // NaN and the infinities become null, as the library writes them.
        text += "null";
        return;
    }
    // The library's own shortest round-trip form.
    std::array<char, 64> digits;
    char* const end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), value);
    text.append(digits.data(), end);
}

}  // namespace

void appendOutgoingJson(std::string& text, json const& value) {
    // The JSON library's kinds not named here are written by the library; its enum is not ours to
    // follow case by case.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wswitch-enum"
    switch (value.type()) {
        case json::value_t::object: {
            auto const& members = value.get_ref<json::object_t const&>();
            if (members.empty()) {
                text += "{}";
                return;
            }
            char separator = '{';
            // Members come in the object's own key order, which for nlohmann::json is sorted, the
            // same order the library writes.
            for (auto const& [key, member] : members) {
                text += separator;
                separator = ',';
                if (isPlain(key)) {
                    text += '"';
                    text += key;
                    text += '"';
                } else {
                    // A key that needs escapes is written by the library as a JSON string.
                    appendWithLibrary(text, json(key));
                }
                text += ':';
                appendOutgoingJson(text, member);
            }
            text += '}';
            return;
        }
        case json::value_t::array: {
            auto const& items = value.get_ref<json::array_t const&>();
            if (items.empty()) {
                text += "[]";
                return;
            }
            char separator = '[';
            for (auto const& item : items) {
                text += separator;
                separator = ',';
                appendOutgoingJson(text, item);
            }
            text += ']';
            return;
        }
        case json::value_t::string: {
            auto const& s = value.get_ref<json::string_t const&>();
            // A string that needs escapes breaks out to the library call after the switch.
            if (!isPlain(s)) break;
            text += '"';
            text += s;
            text += '"';
            return;
        }
        case json::value_t::boolean:
            text += value.get<bool>() ? "true" : "false";
            return;
        case json::value_t::number_integer:
            appendInteger(text, value.get<json::number_integer_t>());
            return;
        case json::value_t::number_unsigned:
            appendInteger(text, value.get<json::number_unsigned_t>());
            return;
        case json::value_t::number_float:
            appendFloat(text, value.get<json::number_float_t>());
            return;
        case json::value_t::null:
            text += "null";
            return;
        // Binary and discarded values fall through to the library.
        default:
            break;
    }
#pragma GCC diagnostic pop
    appendWithLibrary(text, value);
}

}  // namespace tonquill
