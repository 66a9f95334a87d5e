// Helpers shared by the core request tests: running a call that must end with the JSON library's
// type error, and parsing request literals.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

namespace tonquill::testing {

// Runs `call`, expecting the JSON library's type error whose text contains `message`.
template <typename Call>
void expectTypeError(Call&& call, std::string const& message) {
    try {
        call();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (nlohmann::json::type_error const& e) {
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
}

inline nlohmann::json request(char const* text) { return nlohmann::json::parse(text); }

}  // namespace tonquill::testing
