// A storage failure that carries its own reply code; the preset library engine throws it and
// turns it into the result record's code.
#pragma once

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

}  // namespace tonquill::host
