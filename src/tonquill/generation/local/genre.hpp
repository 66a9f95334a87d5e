// The genres of local generation: one row each with everything that differs between them. Read by
// the generator, the reply's genre name, the corpus tool that builds their templates, and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tonquill {

// Where the corpus tool takes a genre's templates from.
enum class GenreTemplateSource : std::uint8_t {
    BillboardPop,    // the Billboard songs the rock rule leaves
    BillboardRock,   // the Billboard songs with enough rock idioms
    ClassicalSongs,  // classical.txt
    JazzWindows,     // jazz-windows.txt
    ModalTemplates,  // the hand-written modal templates filed under the genre's name
};

// The substitution rules of a genre beyond the shared ones. Plain adds none (Rock, and any genre
// outside the table).
enum class GenreRules : std::uint8_t { Plain, PopEdm, Classical, JazzNeoSoul, DarkExotic, LightDreamy };

// Followers asked of the chord corpus per position by a genre outside the table.
inline constexpr int kDefaultFollowerLimit = 5;

struct GenreDefinition {
    std::string_view key;          // the normalised name: the corpus's pool key
    std::string_view displayName;  // the reply's "genre"; normalises to the key
    GenreTemplateSource templateSource;
    std::size_t templatesWanted;  // per length and mode, for the sourced genres
    bool windowsAtStartOnly;      // template windows only from a progression's start
    bool modeTestOnly;            // keep a window whose chords detect in its mode on another tonic
    int followerLimit;            // followers asked of the chord corpus per position
    GenreRules rules;
};

// The genres, in the order the corpus files them.
std::span<GenreDefinition const> genreDefinitions();

// The row of a normalised genre key; null for a genre outside the table.
GenreDefinition const* findGenre(std::string_view key);

}  // namespace tonquill
