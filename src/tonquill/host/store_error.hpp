// Storage failures: one that carries its own reply code (the preset library engine throws it and
// turns it into the result record's code), and one whose text may hold a NUL byte (the settings
// validation quotes keys from a file or a request), which errorText reads whole.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace tonquill::host {

class StoreError : public std::runtime_error {
public:
    StoreError(std::string code, std::string const& message)
        : std::runtime_error(message), m_code(std::move(code)) {}

    std::string const& code() const noexcept { return m_code; }

private:
    std::string m_code;
};

// what() ends at the text's first NUL byte, as every C string does; text() is the whole text
// ("Unknown user setting key: fut\0ure").
class WholeTextError : public std::runtime_error {
public:
    explicit WholeTextError(std::string text) : std::runtime_error(text), m_text(std::move(text)) {}

    std::string const& text() const noexcept { return m_text; }

private:
    std::string m_text;
};

// The failure's whole text: a WholeTextError's text(), any other exception's what().
inline std::string errorText(std::exception const& error) {
    if (auto const* whole = dynamic_cast<WholeTextError const*>(&error)) return whole->text();
    return error.what();
}

}  // namespace tonquill::host
