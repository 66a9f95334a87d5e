#include "tonquill/core/fast_json_parse.hpp"

#include <cstring>
#include <memory>

#include <simdjson.h>

namespace tonquill {

namespace {

using nlohmann::json;

// The thread keeps its buffers for the next parse (fresh multi-megabyte buffers cost more than
// the parse), after texts up to the longest chunked request holding up to 2^18 values: simdjson's
// own buffers grow with the count of values, so that bounds what a thread holds to some 20 MB.
// Buffers touched by a longer text, or by a failed one over 1 MiB, are let go.
constexpr std::size_t kKeptTextBytes = (std::size_t{4} << 20) + (std::size_t{64} << 10);
constexpr std::size_t kKeptValues = std::size_t{1} << 18;
constexpr std::size_t kKeptFailedTextBytes = std::size_t{1} << 20;

// simdjson reads past the text's end, so each text is copied into a padded buffer.
struct ThreadParser {
    simdjson::dom::parser parser;
    std::unique_ptr<char[]> padded;
    std::size_t paddedBytes = 0;

    char const* pad(std::string_view text) {
        std::size_t const needed = text.size() + simdjson::SIMDJSON_PADDING;
        if (paddedBytes < needed) {
            padded.reset();
            paddedBytes = 0;
            padded = std::make_unique_for_overwrite<char[]>(needed);
            paddedBytes = needed;
        }
        if (!text.empty()) std::memcpy(padded.get(), text.data(), text.size());
        std::memset(padded.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
        return padded.get();
    }

    void releaseAfterLarge(std::size_t textBytes, std::optional<std::size_t> values) {
        bool const keep = textBytes <= kKeptTextBytes && (values ? *values <= kKeptValues : textBytes <= kKeptFailedTextBytes);
        if (keep) return;
        padded.reset();
        paddedBytes = 0;
        parser = simdjson::dom::parser();
    }
};

class Converter {
public:
    explicit Converter(int maxNesting) : m_maxNesting(maxNesting) {}

    bool sawIntegerZero() const { return m_sawIntegerZero; }
    std::size_t values() const { return m_values; }

    // Fills out with the element's value; false where the library's value cannot be vouched for.
    bool convert(simdjson::dom::element element, int depth, json& out) {
        using simdjson::dom::element_type;
        ++m_values;
        switch (element.type()) {
            case element_type::ARRAY: {
                if (depth >= m_maxNesting) return false;
                out = json::array();
                auto& items = out.get_ref<json::array_t&>();
                simdjson::dom::array const array = element.get_array().value_unsafe();
                items.reserve(array.size());
                for (simdjson::dom::element const child : array) {
                    if (!convert(child, depth + 1, items.emplace_back())) return false;
                }
                return true;
            }
            case element_type::OBJECT: {
                if (depth >= m_maxNesting) return false;
                out = json::object();
                auto& members = out.get_ref<json::object_t&>();
                simdjson::dom::object const object = element.get_object().value_unsafe();
                for (simdjson::dom::key_value_pair const field : object) {
                    // A repeated key takes the later value, as with the library.
                    json& slot = members[std::string(field.key)];
                    if (!convert(field.value, depth + 1, slot)) return false;
                }
                return true;
            }
            case element_type::STRING:
                out = std::string(element.get_string().value_unsafe());
                return true;
            case element_type::INT64: {
                std::int64_t const value = element.get_int64().value_unsafe();
                if (value < 0) {
                    out = value;
                } else {
                    if (value == 0) m_sawIntegerZero = true;
                    out = static_cast<std::uint64_t>(value);
                }
                return true;
            }
            case element_type::UINT64:
                out = element.get_uint64().value_unsafe();
                return true;
            case element_type::DOUBLE:
                out = element.get_double().value_unsafe();
                return true;
            case element_type::BOOL:
                out = element.get_bool().value_unsafe();
                return true;
            case element_type::NULL_VALUE:
                out = nullptr;
                return true;
        }
        return false;
    }

private:
    int m_maxNesting;
    bool m_sawIntegerZero = false;
    std::size_t m_values = 0;
};

// True when the text may hold the integer "-0": simdjson reads it as the integer 0 where the
// library keeps a signed zero. Strings holding "-0" give false alarms, which only cost the fast path.
bool mayHoldMinusZeroInteger(std::string_view text) {
    for (std::size_t at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 1)) {
        char const next = at + 2 < text.size() ? text[at + 2] : ' ';
        bool const continues = next == '.' || next == 'e' || next == 'E' || (next >= '0' && next <= '9');
        if (!continues) return true;
    }
    return false;
}

}  // namespace

std::optional<json> parseJsonFast(std::string_view text, int maxNesting) {
    thread_local ThreadParser state;
    char const* padded = state.pad(text);
    auto root = state.parser.parse(padded, text.size(), false);
    std::optional<json> value;
    std::optional<std::size_t> values;
    if (!root.error()) {
        Converter converter(maxNesting);
        value.emplace();
        if (converter.convert(root.value_unsafe(), 0, *value)) {
            values = converter.values();
            if (converter.sawIntegerZero() && mayHoldMinusZeroInteger(text)) value.reset();
        } else {
            value.reset();
        }
    }
    state.releaseAfterLarge(text.size(), values);
    return value;
}

}  // namespace tonquill
