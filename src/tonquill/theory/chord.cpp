/*
 * Parses chord symbols and progression text. parse and parseInto trim the symbol, refuse empty
 * text or a lone "|", then parseChordCore reads the root token, the quality through
 * ChordQuality::assignFromSymbol, and an optional slash bass. validate runs the same core without
 * writing a quality and turns each failure into a message. parseProgressionWithErrors splits text
 * into tokens, collects the chords, repeats the last chord for "%" and keeps unparsed tokens as
 * errors. symbol and fromParts rebuild text from pitch class names.
 */
#include "tonquill/theory/chord.hpp"

#include <cctype>
#include <cstdint>
#include <utility>

#include "tonquill/theory/pitch.hpp"

namespace tonquill {

namespace {

constexpr std::string_view kBarLine = "|";
constexpr std::string_view kRepeatToken = "%";

// The cast to unsigned char keeps negative char values out of std::isspace.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Trimming by index keeps multi-MiB input linear.
std::string_view trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

struct RootToken {
    std::optional<PitchClass> root;
    std::string_view rest;
};

// A letter plus a run of one kind of accidental: "C#b" is "C#" then "b".
RootToken parseRootToken(std::string_view text) {
    if (text.empty()) return {};
    // Lowercase letters are accepted, so "c" reads as C.
    int const letter = std::toupper(static_cast<unsigned char>(text[0]));
    if (letter < 'A' || letter > 'G') return {};
    std::size_t end = 1;
    // Examples: "C##" gives the token "C##" with nothing left, while "C#b" gives "C#" with "b"
    // left over.
    if (text.size() > 1 && (text[1] == 'b' || text[1] == '#')) {
        char const accidental = text[1];
        end = 2;
        while (end < text.size() && text[end] == accidental) ++end;
    }
    // parsePitchClass may still refuse the token, which leaves root empty.
    return {parsePitchClass(text.substr(0, end)), text.substr(end)};
}

enum class CoreFailure : std::uint8_t { None, NoRoot, UnknownQuality, InvalidBass };

struct CoreResult {
    CoreFailure failure = CoreFailure::None;
    PitchClass root = 0;
    std::optional<PitchClass> bass;
};

// Root, quality (into *quality when not null) and slash bass of a trimmed symbol. Failures are
// ordered as validation reports them (the quality is judged before the bass); the accepted set is
// the same whichever order the checks run in.
CoreResult parseChordCore(std::string_view text, ChordQuality* quality) {
    CoreResult result;
    RootToken const head = parseRootToken(text);
    if (!head.root) {
        result.failure = CoreFailure::NoRoot;
        return result;
    }
    result.root = *head.root;
    // The whole rest first, so slashed qualities ("6/9", "m/M7") beat a slash bass.
    if (ChordQuality::assignFromSymbol(head.rest, quality)) return result;

    // The first slash splits the rest: "Am7/G" gives quality "m7" and bass G.
    std::size_t const slash = head.rest.find('/');
    if (slash == std::string_view::npos) {
        result.failure = CoreFailure::UnknownQuality;
        return result;
    }
    if (!ChordQuality::assignFromSymbol(head.rest.substr(0, slash), quality)) {
        result.failure = CoreFailure::UnknownQuality;
        return result;
    }
    RootToken const bass = parseRootToken(head.rest.substr(slash + 1));
    // The bass must use up all remaining text, so "C/Gm" and "C/" both fail with InvalidBass.
    if (!bass.root || !bass.rest.empty()) {
        result.failure = CoreFailure::InvalidBass;
        return result;
    }
    result.bass = bass.root;
    return result;
}

bool isEmptyChordText(std::string_view text) { return text.empty() || text == kBarLine; }

bool isProgressionSeparator(char c) { return c == ',' || c == '|' || isSpace(c); }

}  // namespace

std::optional<Chord> Chord::parse(std::string_view symbol) {
    // The chord is built in place and reset when parsing fails.
    std::optional<Chord> chord(std::in_place);
    if (!parseInto(symbol, *chord)) chord.reset();
    return chord;
}

bool Chord::parseInto(std::string_view symbol, Chord& out) {
    std::string_view const text = trimmed(symbol);
    if (isEmptyChordText(text)) return false;
    // The quality may already be written when the parse fails, which is why out is left
    // unspecified.
    CoreResult const core = parseChordCore(text, &out.quality);
    if (core.failure != CoreFailure::None) return false;
    out.root = core.root;
    out.bass = core.bass;
    // The trimmed text is kept as written.
    out.text.assign(text);
    return true;
}

ChordValidation Chord::validate(std::string_view symbol) {
    std::string_view const text = trimmed(symbol);
    // Empty text counts as valid and is flagged as empty.
    if (isEmptyChordText(text)) return {true, true, {}};
    switch (parseChordCore(text, nullptr).failure) {
        case CoreFailure::None:
            return {true, false, {}};
        case CoreFailure::NoRoot:
            return {false, false, "Invalid chord: must start with A-G"};
        case CoreFailure::UnknownQuality:
            return {false, false, "Unknown chord quality"};
        case CoreFailure::InvalidBass:
            break;
    }
    return {false, false, "Invalid bass note"};
}

Chord Chord::fromParts(PitchClass root, ChordQuality const& quality,
                       std::optional<PitchClass> bass, std::string text) {
    // With no text given, the text is built from the root, quality symbol and bass, using the same
    // spelling flag value that symbol passes as useFlats.
    if (text.empty()) {
        text = pitchClassName(root, false);
        text += quality.symbol;
        if (bass) {
            text += '/';
            text += pitchClassName(*bass, false);
        }
    }
    return Chord{root, quality, bass, std::move(text)};
}

std::string Chord::symbol(bool useFlats) const {
    // The stored text is ignored and the symbol is spelled again in the requested accidentals.
    std::string out(pitchClassName(root, useFlats));
    out += quality.symbol;
    if (bass) {
        out += '/';
        out += pitchClassName(*bass, useFlats);
    }
    return out;
}

std::vector<PitchClass> Chord::pitchClasses() const {
    std::vector<PitchClass> out;
    out.reserve(quality.intervals.size());
    for (int interval : quality.intervals) {
        // Wide, so a hand-built quality cannot overflow.
        out.push_back(static_cast<PitchClass>(pitchClassOfSemitones(std::int64_t{root} + interval)));
    }
    return out;
}

ProgressionParseResult parseProgressionWithErrors(std::string_view text) {
    // Tokens are the runs between commas, bar lines and whitespace; scanning them in
    // place is the same as blanking those bytes, collapsing the blanks and splitting.
    ProgressionParseResult result;
    std::size_t i = 0;
    // Example: "C, G | % Xq" gives chords C, G, G and the error "Xq".
    while (i < text.size()) {
        while (i < text.size() && isProgressionSeparator(text[i])) ++i;
        std::size_t const begin = i;
        while (i < text.size() && !isProgressionSeparator(text[i])) ++i;
        // An empty run can only happen when separators reach the end of the text.
        if (begin == i) break;
        std::string_view const token = text.substr(begin, i - begin);
        if (token == kRepeatToken) {
            // A "%" before any chord adds nothing and records no error.
            if (!result.chords.empty()) result.chords.push_back(result.chords.back());
        } else if (std::optional<Chord> chord = Chord::parse(token)) {
            result.chords.push_back(std::move(*chord));
        } else {
            result.errors.emplace_back(token);
        }
    }
    return result;
}

std::vector<Chord> parseProgression(std::string_view text) {
    // Unparsed tokens are dropped here.
    return parseProgressionWithErrors(text).chords;
}

}  // namespace tonquill
