#include "tonquill/document/bounded_json.hpp"

#include <cstddef>
#include <exception>
#include <utility>

namespace tonquill {

namespace {

using nlohmann::json;

// Reads the text once without building anything: the library's own error text, and whether a
// container opens past the nesting bound. The library's filtering parser is not used for this: it
// scans the parent container after every closed child, so a long array of small objects in a
// text that fails late cost quadratic time.
class NestingCheck {
public:
    explicit NestingCheck(int maxNesting) : m_maxNesting(maxNesting) {}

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
    std::optional<std::string>& error() { return m_error; }

private:
    // A container opened with the bound's count of others open is one too deep; reading goes on,
    // so a later syntax error still wins, as it does for the library's parse.
    bool open() {
        if (m_depth >= m_maxNesting) m_tooDeep = true;
        ++m_depth;
        return true;
    }
    bool close() {
        --m_depth;
        return true;
    }

    int m_maxNesting;
    int m_depth = 0;
    bool m_tooDeep = false;
    std::optional<std::string> m_error;
};

}  // namespace

BoundedJsonParse parseJsonWithNestingBound(std::string_view text, int maxNesting) {
    BoundedJsonParse parsed;
    NestingCheck check(maxNesting);
    json::sax_parse(text.begin(), text.end(), &check, json::input_format_t::json, /*strict=*/true,
                    /*ignore_comments=*/false);
    if (check.error()) {
        parsed.failure = std::move(check.error());
        return parsed;
    }
    if (check.tooDeep()) {
        parsed.failure = "nesting deeper than " + std::to_string(maxNesting) + " levels";
        return parsed;
    }
    try {
        parsed.value = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true,
                                   /*ignore_comments=*/false);
    } catch (std::exception const& e) {
        parsed.failure = e.what();
    }
    return parsed;
}

}  // namespace tonquill
