#include "tonquill/host/user_settings_json.hpp"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace tonquill::host {

namespace {

using nlohmann::json;

// Reads the text once without building anything: the library's error text, and whether a
// container opens past the bound. Reading goes on past the bound, so a later syntax error still
// wins, as it does for the requests.
class NestingCheck {
public:
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(json::number_integer_t) { return true; }
    bool number_unsigned(json::number_unsigned_t) { return true; }
    bool number_float(json::number_float_t, json::string_t const&) { return true; }
    bool string(json::string_t&) { return true; }
    bool binary(json::binary_t&) { return true; }
    bool key(json::string_t&) { return true; }
    bool start_object(std::size_t) { return open(); }
    bool start_array(std::size_t) { return open(); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, std::string const&, nlohmann::detail::exception const& error) {
        m_error = error.what();
        return false;
    }

    bool tooDeep() const { return m_tooDeep; }
    std::optional<std::string> const& error() const { return m_error; }

private:
    bool open() {
        if (m_depth >= kMaxUserSettingsNesting) m_tooDeep = true;
        ++m_depth;
        return true;
    }
    bool close() {
        --m_depth;
        return true;
    }

    int m_depth = 0;
    bool m_tooDeep = false;
    std::optional<std::string> m_error;
};

}  // namespace

json parseUserSettingsJson(std::string_view text) {
    NestingCheck check;
    json::sax_parse(text.begin(), text.end(), &check, json::input_format_t::json, /*strict=*/true,
                    /*ignore_comments=*/false);
    if (check.error()) throw std::runtime_error(*check.error());
    if (check.tooDeep()) {
        throw std::runtime_error("nesting deeper than " + std::to_string(kMaxUserSettingsNesting) + " levels");
    }
    return json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/false);
}

}  // namespace tonquill::host
