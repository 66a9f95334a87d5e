#include "tonquill/generation/local/genre.hpp"

#include <array>

namespace tonquill {
namespace {

// Adding a genre: a row here (in the corpus's filing order) and its templates in data/corpus.
constexpr auto kGenres = std::to_array<GenreDefinition>({
    {"popedm", "Pop + EDM", GenreTemplateSource::BillboardPop, 48, false, true, 12, GenreRules::PopEdm},
    {"rock", "Rock", GenreTemplateSource::BillboardRock, 32, false, true, kDefaultFollowerLimit, GenreRules::Plain},
    {"classical", "Classical", GenreTemplateSource::ClassicalSongs, 32, false, false, kDefaultFollowerLimit,
     GenreRules::Classical},
    {"jazzneosoul", "Jazz + Neo Soul", GenreTemplateSource::JazzWindows, 32, true, false, kDefaultFollowerLimit,
     GenreRules::JazzNeoSoul},
    {"modalcolorsdarkexotic", "Modal Colors: Dark & Exotic", GenreTemplateSource::ModalTemplates, 0, false, false,
     kDefaultFollowerLimit, GenreRules::DarkExotic},
    {"modalcolorslightdreamy", "Modal Colors: Light & Dreamy", GenreTemplateSource::ModalTemplates, 0, false, false,
     kDefaultFollowerLimit, GenreRules::LightDreamy},
});

constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr bool isAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The request's genre is looked up by its normalised name, so each display name must normalise
// to its key, and no two keys may be equal.
constexpr bool displayNamesNormaliseToKeys() {
    for (GenreDefinition const& row : kGenres) {
        std::size_t k = 0;
        for (char const c : row.displayName) {
            if (!isAsciiAlnum(c)) continue;
            if (k == row.key.size() || row.key[k] != lowerAscii(c)) return false;
            ++k;
        }
        if (k != row.key.size()) return false;
    }
    return true;
}
static_assert(displayNamesNormaliseToKeys(), "a genre's display name must normalise to its key");

// An empty key would be the genre of every name without letters or digits.
constexpr bool keysAreDistinct() {
    for (std::size_t i = 0; i < kGenres.size(); ++i) {
        if (kGenres[i].key.empty()) return false;
        for (std::size_t j = i + 1; j < kGenres.size(); ++j) {
            if (kGenres[i].key == kGenres[j].key) return false;
        }
    }
    return true;
}
static_assert(keysAreDistinct(), "two genres share a key, or a key is empty");

}  // namespace

std::span<GenreDefinition const> genreDefinitions() { return kGenres; }

GenreDefinition const* findGenre(std::string_view key) {
    for (GenreDefinition const& row : kGenres) {
        if (row.key == key) return &row;
    }
    return nullptr;
}

}  // namespace tonquill
