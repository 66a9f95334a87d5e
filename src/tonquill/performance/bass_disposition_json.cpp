/*
 * Maps the exact texts "none", "duplicate" and "migrate" to BassDisposition and throws for
 * non-strings or any other text.
 */
#include "tonquill/performance/bass_disposition_json.hpp"

#include <stdexcept>
#include <string>

namespace tonquill {

BassDisposition parseBassDisposition(nlohmann::json const& value) {
    if (!value.is_string()) throw std::runtime_error("Phrase render bassDisposition must be a string");
    // get_ref gives the stored string by reference, with no copy.
    auto const& text = value.get_ref<std::string const&>();
    if (text == "none") return BassDisposition::none;
    if (text == "duplicate") return BassDisposition::duplicate;
    if (text == "migrate") return BassDisposition::migrate;
    throw std::runtime_error("Phrase render bassDisposition is invalid");
}

}  // namespace tonquill
