/*
 * Classifies Billboard numeral tokens as rock idioms, and a song as rock by the share of such
 * tokens. isRockIdiom cuts off any bass after "/", counts the leading kFlat and kSharp prefixes,
 * then splits the rest into a numeral made of I, V, i and v letters and a quality suffix.
 * isRockSong counts idioms over a song's token list.
 */
#include "corpus/genre_split.hpp"

#include <string_view>

namespace tonquill::corpus_tool {
namespace {

constexpr std::string_view kFlat = "\xE2\x99\xAD";
constexpr std::string_view kSharp = "\xE2\x99\xAF";

}  // namespace

bool isRockIdiom(std::string const& token, Mode mode) {
    std::string_view head(token);
    head = head.substr(0, head.find('/'));
    int flats = 0;
    int sharps = 0;
    while (true) {
        if (head.starts_with(kFlat)) {
            ++flats;
            head.remove_prefix(kFlat.size());
        } else if (head.starts_with(kSharp)) {
            ++sharps;
            head.remove_prefix(kSharp.size());
        } else {
            break;
        }
    }
    std::size_t letters = 0;
    while (letters < head.size() && (head[letters] == 'I' || head[letters] == 'V' || head[letters] == 'i' || head[letters] == 'v')) ++letters;
    std::string_view const numeral = head.substr(0, letters);
    std::string_view const suffix = head.substr(letters);
    if (suffix == "5") return true;
    if (mode == Mode::Major) {
        return flats == 1 && sharps == 0 && (numeral == "VII" || numeral == "III" || numeral == "VI");
    }
    return flats == 0 && sharps == 0 && numeral == "VII" && suffix.empty();
}

bool isRockSong(std::vector<std::string> const& tokens, Mode mode) {
    std::size_t idioms = 0;
    for (auto const& token : tokens) idioms += isRockIdiom(token, mode) ? 1 : 0;
    // Multiplying by 20 gives the 5 % threshold without division: 2 idioms in 40 tokens pass (40
    // >= 40), 1 in 21 does not (20 < 21). An empty list is never rock.
    return !tokens.empty() && idioms * 20 >= tokens.size();
}

}  // namespace tonquill::corpus_tool
