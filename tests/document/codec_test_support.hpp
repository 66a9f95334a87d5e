// Helpers for the document codec tests: classify how a reader call ended, so tables can list
// the expected outcome as one short text.
#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace tonquill::testing {

inline constexpr char kOk[] = "ok";
inline constexpr char kTypeError[] = "type_error";
inline constexpr char kOutOfRange[] = "out_of_range";

// "ok", "type_error", "out_of_range", "json:<what>" for another JSON library error, or the
// message of a std::runtime_error.
template <typename Call>
std::string outcomeOf(Call&& call) {
    try {
        call();
        return kOk;
    } catch (nlohmann::json::type_error const&) {
        return kTypeError;
    } catch (nlohmann::json::out_of_range const&) {
        return kOutOfRange;
    } catch (nlohmann::json::exception const& e) {
        return std::string("json:") + e.what();
    } catch (std::runtime_error const& e) {
        return e.what();
    }
}

inline nlohmann::json parse(char const* text) { return nlohmann::json::parse(text); }

}  // namespace tonquill::testing
