/*
 * Turns the generator's chord entries into output items, places the request's locked slots among
 * them, and renders items and key as reply JSON. The handler calls chordsFromGeneratedEntries,
 * then detectKeyFromItems when needed, then mergeLockedAndGeneratedItems. After naming the key
 * with localKeyToJson, it passes the merged items to renderLocalProgressionItems. There,
 * renderedChord picks either the authored text or a spelling derived in the reply key. A chord
 * that cannot be parsed, rendered or analysed throws std::runtime_error.
 */
#include "tonquill/generation/local/generation_output.hpp"

#include <stdexcept>
#include <utility>

#include "tonquill/generation/corpus/chord_tone_letters.hpp"
#include "tonquill/generation/corpus/roman_tokens.hpp"
#include "tonquill/generation/local/genre.hpp"
#include "tonquill/theory/note_spelling.hpp"
#include "tonquill/theory/quality_family.hpp"
#include "tonquill/theory/roman_numeral_parse.hpp"
#include "tonquill/theory/roman_rendering.hpp"

namespace tonquill {

namespace {

// symbol and original carry the same text. root and bass are spelling tokens cut from that text,
// while degree comes from the pitch class passed in. bass is added only when the parsed chord has
// one.
nlohmann::json chordObject(std::string const& text, Chord const& parsed, std::string roman, PitchClass degreeRoot,
                           Key const& key) {
    nlohmann::json chord = {
        {"symbol", text},
        {"original", text},
        {"root", extractRootSpellingToken(text)},
        {"quality", parsed.quality.symbol},
        {"roman", std::move(roman)},
        {"degree", key.scaleDegree(degreeRoot)},
        {"category", chordVariantFamily(parsed.quality)},
        {"intervals", parsed.quality.intervals},
    };
    if (parsed.bass) chord["bass"] = extractSlashBassSpellingToken(text);
    return chord;
}

nlohmann::json renderedChord(LocalProgressionItem const& item, RomanAnalysisKey const& analysisKey, bool simplify) {
    // An unmoved locked chord keeps the user's text, but its Roman numeral is still derived in the
    // final key. A failure there throws rather than falling back to a generated spelling.
    if (item.useAuthoredSymbol && !item.authoredSymbol.empty()) {
        auto const parsed = Chord::parse(item.authoredSymbol);
        if (!parsed) throw std::runtime_error("Locked authored chord could not be parsed");
        auto roman = deriveRomanNumeralForChord(*parsed, analysisKey);
        if (!roman) throw std::runtime_error("Locked authored chord could not be analyzed in final key");
        return chordObject(item.authoredSymbol, *parsed, std::move(*roman), parsed->root, analysisKey.key);
    }
    ChordLike const like{item.chord.root, item.chord.quality.symbol, item.chord.bass};
    // A stored placement from a locked chord wins. Otherwise the letters for root and bass are
    // chosen from the analysis key and the chord's flat preference.
    auto const placement = item.placement ? item.placement : chordToneBassPlacement(like, analysisKey, item.preferFlats);
    auto const rendered = renderDerivedChordForKey(like, analysisKey, simplify, item.preferFlats, placement);
    if (!rendered) throw std::runtime_error("Could not render generated chord in final key context");
    auto const parsed = Chord::parse(rendered->displaySymbol);
    if (!parsed) throw std::runtime_error("Rendered generated chord is invalid");
    // The Roman numeral is derived from the spelled symbol, while the JSON text and quality come
    // from the display symbol. degree uses the unspelled root pitch class.
    std::string roman = deriveRomanNumeralForSymbol(rendered->spelledSymbol, analysisKey);
    return chordObject(rendered->displaySymbol, *parsed, std::move(roman), item.chord.root, analysisKey.key);
}

}  // namespace

std::vector<LocalProgressionItem> chordsFromGeneratedEntries(std::vector<LocalGeneratedChord> const& entries) {
    std::vector<LocalProgressionItem> items;
    items.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto const quality = ChordQuality::fromSymbol(entries[i].quality);
        if (!quality) throw std::runtime_error("Generated chord has invalid quality at index " + std::to_string(i));
        LocalProgressionItem item;
        item.chord = Chord::fromParts(entries[i].root, *quality, entries[i].bass, "");
        // The preference may be empty; it is carried to rendering rather than decided here.
        item.preferFlats = romanTokenSpellingPreference(entries[i].roman);
        items.push_back(std::move(item));
    }
    return items;
}

Key detectKeyFromItems(std::vector<LocalProgressionItem> const& items, Key const& fallback) {
    std::vector<ChordLike> chords;
    chords.reserve(items.size());
    for (auto const& item : items) {
        // Rests are skipped; with no chord left, Key::detect is not called and fallback is
        // returned.
        if (!item.isRest) chords.push_back({item.chord.root, item.chord.quality.symbol, item.chord.bass});
    }
    return chords.empty() ? fallback : Key::detect(chords);
}

void appendLockedSlotItem(std::vector<LocalProgressionItem>& output, int shift, LockedSlot const& slot) {
    LocalProgressionItem item;
    // A locked rest carries nothing but isRest.
    if (slot.isRest) {
        item.isRest = true;
        output.push_back(std::move(item));
        return;
    }
    item.chord = slot.chord;
    if (shift != 0) {
        // The shift is 0-11, so the modulo wraps once at most: root 10 with shift 5 gives (10 + 5)
        // % 12 = 3.
        item.chord.root = static_cast<PitchClass>((item.chord.root + shift) % 12);
        if (item.chord.bass) item.chord.bass = static_cast<PitchClass>((*item.chord.bass + shift) % 12);
    }
    item.placement = slot.placement;
    item.authoredSymbol = slot.symbol;
    // The authored text names the unshifted pitches, so it is shown only when nothing moved. A
    // shifted chord is respelled from its pitch classes and its kept placement.
    item.useAuthoredSymbol = shift == 0;
    output.push_back(std::move(item));
}

std::vector<LocalProgressionItem> mergeLockedAndGeneratedItems(std::vector<LocalProgressionItem> generated,
                                                               LocalLockContext const& lockContext,
                                                               Key const& replyKey) {
    if (lockContext.slots.empty()) return generated;
    // The +12 keeps the difference non-negative: reply tonic 2 and source tonic 7 give (2 - 7 +
    // 12) % 12 = 7.
    int const shift = (replyKey.tonic - lockContext.sourceKey.tonic + 12) % 12;
    auto const& slots = lockContext.slots;
    std::vector<LocalProgressionItem> merged;
    merged.reserve(generated.size() + slots.size());
    std::size_t nextGenerated = 0;
    std::size_t nextSlot = 0;
    std::uint64_t position = 0;
    // Slots are matched in stored order against a running output position, so they need ascending
    // distinct indices. A slot whose index has already passed is never matched, and it and every
    // later slot go to the tail. With no generated chords, all slots are appended there.
    while (nextGenerated < generated.size()) {
        if (nextSlot < slots.size() && slots[nextSlot].index == position) {
            appendLockedSlotItem(merged, shift, slots[nextSlot]);
            if (!slots[nextSlot].isRest) ++nextGenerated;  // the locked chord takes this chord's place
            ++nextSlot;
        } else {
            merged.push_back(generated[nextGenerated++]);
        }
        ++position;
    }
    for (; nextSlot < slots.size(); ++nextSlot) appendLockedSlotItem(merged, shift, slots[nextSlot]);
    return merged;
}

std::string noteNameWithPreference(SpellingPreference preference, PitchClass tonic, std::string_view rootToken) {
    if (!rootToken.empty()) return std::string(rootToken);
    return keyRootNameForPreference(preference, tonic);
}

std::optional<nlohmann::json> localKeyToJson(Key const& key, bool useFlats, bool simplifyAccidentals,
                                             std::string_view rootName) {
    std::string root(rootName);
    // A given rootName wins even if its accidental disagrees with useFlats. Only an empty name
    // falls back to the key's degree 1, and an empty result leaves the key unserializable.
    if (root.empty()) root = scaleNoteName(key, 1, useFlats, simplifyAccidentals);
    if (root.empty()) return std::nullopt;
    return nlohmann::json{
        {"root", root},
        {"mode", key.mode == Mode::Minor ? "minor" : "major"},
        {"minorScaleType", key.minorScaleType == MinorScaleType::Melodic ? "melodic" : "natural"},
    };
}

nlohmann::json renderLocalProgressionItems(std::vector<LocalProgressionItem> const& items,
                                           RomanAnalysisKey const& analysisKey, bool simplifyAccidentals) {
    nlohmann::json rendered = nlohmann::json::array();
    // Exceptions from renderedChord propagate, so one bad chord fails the whole array.
    for (auto const& item : items) {
        if (item.isRest) {
            rendered.push_back({{"type", "rest"}});
        } else {
            rendered.push_back(
                {{"type", "chord"}, {"chord", renderedChord(item, analysisKey, simplifyAccidentals)}});
        }
    }
    return rendered;
}

std::string canonicalGenreName(std::string const& genre) {
    // A genre not found is returned exactly as written, not in its normalised form.
    GenreDefinition const* const row = findGenre(normalizeNameKey(genre));
    return row != nullptr ? std::string(row->displayName) : genre;
}

}  // namespace tonquill
