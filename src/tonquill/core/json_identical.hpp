// Exact sameness of two JSON values: the same types all the way down (signed, unsigned and double
// numbers told apart), the same bits in doubles. Used by the quick parse's tests and fuzz target.
#pragma once

#include <cstring>

#include <nlohmann/json.hpp>

namespace tonquill {

// The library's == calls 1, 1u and 1.0 equal; a parse that must match the library cannot.
inline bool jsonIdentical(nlohmann::json const& a, nlohmann::json const& b) {
    using nlohmann::json;
    if (a.type() != b.type()) return false;
    // The JSON library's kinds not named here compare with its ==; its enum is not ours to follow
    // case by case.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wswitch-enum"
    switch (a.type()) {
        case json::value_t::array: {
            auto const& left = a.get_ref<json::array_t const&>();
            auto const& right = b.get_ref<json::array_t const&>();
            if (left.size() != right.size()) return false;
            for (std::size_t i = 0; i < left.size(); ++i) {
                if (!jsonIdentical(left[i], right[i])) return false;
            }
            return true;
        }
        case json::value_t::object: {
            auto const& left = a.get_ref<json::object_t const&>();
            auto const& right = b.get_ref<json::object_t const&>();
            if (left.size() != right.size()) return false;
            for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r) {
                if (l->first != r->first || !jsonIdentical(l->second, r->second)) return false;
            }
            return true;
        }
        case json::value_t::number_float: {
            double const x = a.get<double>();
            double const y = b.get<double>();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        default:
            return a == b;
    }
#pragma GCC diagnostic pop
}

}  // namespace tonquill
