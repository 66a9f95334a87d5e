/*
 * Reads whether a key object asks for the melodic minor scale, and whether a note text begins with
 * a letter A-G in either case.
 */
#include "tonquill/core/progression_key_fields.hpp"

namespace tonquill {

bool isMelodicMinorRequested(nlohmann::json const& object) {
    return object.value("minorScaleType", std::string("natural")) == "melodic";
}

bool startsWithNoteLetter(std::string const& text) {
    if (text.empty()) return false;
    char c = text.front();
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return c >= 'A' && c <= 'G';
}

}  // namespace tonquill
