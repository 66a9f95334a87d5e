// Feeds arbitrary bytes to Roman numeral rendering and key-context spelling.
// Layout: byte 0 flags, byte 1 a number, then "symbol\nrootSpelling\nmode" (mode "minor"/"melodic").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/note_spelling.hpp"
#include "tonquill/theory/roman_rendering.hpp"

namespace {

// Returns the text before the next newline and moves rest past it. When there is no newline, the
// whole rest is returned and rest becomes empty, so missing fields read as empty: "Cm\nEb" yields
// "Cm", then "Eb", then "".
std::string_view nextField(std::string_view& rest) {
    std::size_t const newline = rest.find('\n');
    std::string_view field = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
    return field;
}

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    using namespace tonquill;
    // The flags byte and the number byte must both be present.
    if (size < 2) return 0;
    std::uint8_t const flags = data[0];
    std::uint8_t const number = data[1];
    std::string_view rest(reinterpret_cast<char const*>(data + 2), size - 2);
    std::string const symbol(nextField(rest));
    std::string const rootSpelling(nextField(rest));
    std::string_view const modeText = nextField(rest);

    Key key;
    // When the spelling does not parse, the tonic falls back to number % 12, so 14 gives 2.
    key.tonic = parsePitchClass(rootSpelling).value_or(static_cast<PitchClass>(number % 12));
    // Any mode text other than "minor" or "melodic" gives major; "melodic" also selects the
    // melodic minor scale.
    key.mode = (modeText == "minor" || modeText == "melodic") ? Mode::Minor : Mode::Major;
    key.minorScaleType = modeText == "melodic" ? MinorScaleType::Melodic : MinorScaleType::Natural;
    RomanAnalysisKey const analysisKey{key, rootSpelling};

    // Flag bits 0..1 choose the spelling preference: 1 prefers flats, 2 prefers sharps, and 0 or 3
    // leave it unset.
    std::optional<bool> preferFlats;
    if ((flags & 3) == 1) preferFlats = true;
    if ((flags & 3) == 2) preferFlats = false;
    bool const simplify = (flags & 4) != 0;
    auto const pc = static_cast<PitchClass>(number % 12);
    // This decides two later expectations: that the derived chord renders and that placement
    // succeeds.
    bool const validRoot = !extractRootSpellingToken(rootSpelling).empty();

    try {
        // Any call that does not throw must return a non-empty numeral.
        std::string const numeral = deriveRomanNumeralForSymbol(symbol, analysisKey);
        check(!numeral.empty());
    } catch (std::runtime_error const&) {
        // The one documented failure.
    }

    (void)romanQualitySuffix(symbol);
    (void)extractSlashBassSpellingToken(symbol);
    // The root spelling read from the symbol is reused as the spelled root in the degree lookup.
    std::string const token = extractRootSpellingToken(symbol);
    (void)romanDegreeOfSpelledRoot(Chord{}, analysisKey, token);
    (void)spellPitchClassOnLetter(pc, symbol);
    (void)spellDegreeNoteName(analysisKey, static_cast<std::int8_t>(number), static_cast<std::int8_t>(flags));

    // Only symbols that Chord::parse accepts reach the chord checks.
    if (auto chord = Chord::parse(symbol)) {
        (void)deriveRomanNumeralForChord(*chord, analysisKey);
        ChordLike const light{chord->root, chord->quality.symbol, chord->bass};
        std::optional<FunctionalDegreePlacement> placement;
        // With flag 8 set, the number is split into two placement values: 29 gives 29 % 8 = 5 and
        // (29 >> 3) % 8 = 3.
        if (flags & 8) placement = FunctionalDegreePlacement{number % 8, (number >> 3) % 8, (flags & 16) != 0};
        auto derived = renderDerivedChordForKey(light, analysisKey, simplify, preferFlats, placement);
        // With a readable key spelling and no placement, rendering the derived chord must succeed.
        if (validRoot && !placement) check(derived.has_value());
        for (PitchClass tone : chord->pitchClasses()) (void)chordToneNoteName(key, light, tone, preferFlats, simplify);
    }

    // Free quality text, as callers may hand in.
    ChordLike const raw{pc, symbol, (flags & 32) ? std::optional<PitchClass>((pc + 5) % 12) : std::nullopt};
    (void)renderDerivedChordForKey(raw, analysisKey, simplify, preferFlats, std::nullopt);
    (void)chordToneNoteName(key, raw, static_cast<PitchClass>((number / 12) % 12), preferFlats, simplify);

    auto placed = placePitchClassInKey(analysisKey, pc, preferFlats);
    // Placement must succeed exactly when the key's root spelling is readable.
    check(placed.has_value() == validRoot);
    // Every rendered note name must parse back to the same pitch class.
    if (auto name = renderDerivedNoteNameForKey(pc, analysisKey, false, preferFlats)) {
        check(parsePitchClass(*name) == pc);
    }
    // The chromatic name is produced unconditionally and must always round-trip to pc.
    std::string const chromatic = chromaticNoteName(key, pc, preferFlats, simplify);
    check(parsePitchClass(chromatic) == pc);
    (void)scaleNoteName(key, static_cast<std::int8_t>(number), preferFlats, simplify);
    return 0;
}
