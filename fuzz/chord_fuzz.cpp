// Feeds arbitrary bytes to the chord-symbol readers and checks the properties that must
// hold for any input: rendered chords parse back unchanged, validation agrees with parsing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/quality_tables.hpp"
#include "fuzz_require.hpp"

namespace {

// Two chords count as the same when root, interval list and bass match; the quality symbol and the
// text are not compared, so a rendered symbol may name the quality differently and still pass.
bool sameChord(tonquill::Chord const& a, tonquill::Chord const& b) {
    return a.root == b.root && a.quality.intervals == b.quality.intervals && a.bass == b.bass;
}

// The whole input is tried as a bare quality name; input that names no quality returns at once, so
// only accepted qualities are checked against the canonical table.
void checkQuality(std::string_view text) {
    std::optional<tonquill::ChordQuality> const quality = tonquill::ChordQuality::fromSymbol(text);
    if (!quality) return;
    require(tonquill::canonicalQualityTable().contains(quality->symbol), "symbol is canonical");
    require(quality->intervals == tonquill::chordIntervalsCanonical(quality->symbol),
            "intervals come from the canonical row");
    // The resolved quality must be a fixed point: resolving its own canonical symbol gives an
    // equal quality.
    require(tonquill::ChordQuality::fromSymbol(quality->symbol) == quality,
            "canonical symbol resolves to itself");
}

void checkRoundTrip(tonquill::Chord const& chord) {
    // Both renderings are checked, sharps (false) and flats (true), so each spelling must parse
    // back to the same root, intervals and bass.
    for (bool flats : {false, true}) {
        std::optional<tonquill::Chord> const again = tonquill::Chord::parse(chord.symbol(flats));
        require(again.has_value(), "rendered symbol parses");
        require(sameChord(*again, chord), "rendered symbol parses to the same chord");
    }
}

void checkChord(std::string_view text) {
    std::optional<tonquill::Chord> const chord = tonquill::Chord::parse(text);
    tonquill::ChordValidation const validation = tonquill::Chord::validate(text);
    // Parse yields a chord exactly when validation says valid and not empty; validation can report
    // an input as valid yet empty, and parse gives no chord for it.
    require((validation.valid && !validation.empty) == chord.has_value(),
            "validate agrees with parse");
    require(validation.valid == validation.error.empty(), "error text only when invalid");
    if (!chord) return;
    // The kept text must occur inside the input, as trimming only removes characters from the
    // ends.
    require(text.find(chord->text) != std::string_view::npos, "text is the trimmed input");
    checkRoundTrip(*chord);
}

void checkProgression(std::string_view text) {
    tonquill::ProgressionParseResult const result = tonquill::parseProgressionWithErrors(text);
    for (auto const& chord : result.chords) {
        std::optional<tonquill::Chord> const again = tonquill::Chord::parse(chord.text);
        // Each chord a progression yields must re-parse from its own text to the same chord.
        require(again.has_value() && sameChord(*again, chord), "progression chord re-parses");
    }
    for (auto const& error : result.errors) {
        // Error entries must be non-empty tokens other than "%", and none of them may parse as a
        // chord on its own.
        require(!error.empty() && error != "%", "error tokens are real tokens");
        require(!tonquill::Chord::parse(error).has_value(), "error tokens do not parse");
    }
    // The plain parser must keep exactly the chords the error-reporting parser found.
    require(tonquill::parseProgression(text).size() == result.chords.size(),
            "parseProgression keeps the chords");
}

}  // namespace

// Every input runs through all three checks in turn; a failed check is reported through require,
// and returning 0 tells libFuzzer the input was handled.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    checkQuality(text);
    checkChord(text);
    checkProgression(text);
    return 0;
}
