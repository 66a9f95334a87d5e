// Progression replacement: typed text, a generated progression and transformed chords.
#include <cctype>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "tonquill/document/echoed_input.hpp"
#include "tonquill/performance/performance_limits.hpp"
#include "tonquill/session/document_session.hpp"
#include "tonquill/session/progression_spelling.hpp"
#include "tonquill/session/slot_helpers.hpp"

namespace tonquill {

namespace {

// One item of a typed progression: a rest, or the index of a parsed chord ("%" repeats one).
struct TextItem {
    // When rest is true the item is a rest and chord is not used.
    bool rest = false;
    // Index into ParsedText::chords; several items share one index when "%" repeats the chord
    // before it.
    std::size_t chord = 0;
};

// Bad tokens a progression keeps for its parse error; the rest are only counted, so a text of
// millions of bad tokens does not make every later document view as large.
constexpr std::size_t kMaxKeptParseErrors = 64;

// Output of readProgressionText, which replaceProgressionText uses both to store the input and to
// build slots.
struct ParsedText {
    // Every token, including rejected ones, joined by single spaces, so "C,,G | Xq" becomes "C G
    // Xq".
    std::string normalized;
    std::vector<Chord> chords;  // parsed chords of the kept items
    std::vector<TextItem> items;
    std::size_t itemCount = 0;  // all items, also those beyond the row limit that are not kept
    std::vector<std::string> invalid;  // the first kMaxKeptParseErrors bad tokens
    // Counts every bad token, whether kept or not; the parse error's droppedCount is this minus
    // invalid.size().
    std::size_t invalidCount = 0;
};

// Pipes, commas and whitespace all split tokens, and a run of them counts as one break, so "C ,|
// G" gives two tokens.
bool isSeparator(char c) { return c == '|' || c == ',' || std::isspace(static_cast<unsigned char>(c)); }

void noteInvalid(ParsedText& parsed, std::string_view token) {
    // The count always grows but the token is copied only while within the cap; with a cap of 64
    // and 70 bad tokens, invalidCount is 70 and invalid holds the first 64.
    if (++parsed.invalidCount <= kMaxKeptParseErrors) parsed.invalid.emplace_back(token);
}

// Every token is checked, so a bad token anywhere still makes the parse error; items beyond the
// row limit are only counted (such a text can never resolve), and their chords are not kept.
ParsedText readProgressionText(std::string const& text) {
    // Example: "C, G | % r Xq" gives chords [C, G], items chord 0, chord 1, chord 1 and a rest,
    // and invalid ["Xq"] with invalidCount 1; the bad token adds no item.
    ParsedText parsed;
    parsed.normalized.reserve(text.size());
    std::optional<std::size_t> last;  // the last chord read, when it belongs to a kept item
    // Set by any valid chord token, kept or not; a "%" read before any chord is reported as a bad
    // token.
    bool anyChord = false;
    std::string_view lastValidToken;  // repeated tokens are parsed once
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSeparator(text[i])) ++i;
        std::size_t const start = i;
        while (i < text.size() && !isSeparator(text[i])) ++i;
        // An empty token only happens when trailing separators reach the end of the text, so the
        // loop ends here.
        if (start == i) break;
        std::string_view const token(text.data() + start, i - start);
        // The token joins normalized before it is classified, so bad tokens also appear in the
        // stored input.
        if (!parsed.normalized.empty()) parsed.normalized += ' ';
        parsed.normalized += token;
        // Decided from the items counted so far; once the row limit is reached, every later item
        // is counted but not stored.
        bool const kept = parsed.itemCount < kMaxTriggerRows;
        TextItem item;
        // Either case of r makes a rest.
        if (token == "r" || token == "R") {
            item.rest = true;
        } else if (token == "%") {
            if (!anyChord) {
                noteInvalid(parsed, token);
                continue;
            }
            // A kept "%" reuses the index of the last kept chord instead of storing a new Chord.
            if (kept) item.chord = *last;
        } else if (!kept && !lastValidToken.empty() && token == lastValidToken) {
            // the same text as the chord before: valid, and not kept
        } else if (auto chord = Chord::parse(token)) {
            anyChord = true;
            // lastValidToken is a view into text, valid for this call; it lets an unkept token
            // equal to the previous valid chord skip Chord::parse.
            lastValidToken = token;
            if (kept) {
                // The parsed chord is moved into chords, and its index goes into both the item and
                // last.
                parsed.chords.push_back(std::move(*chord));
                item.chord = parsed.chords.size() - 1;
                last = item.chord;
            }
        } else {
            noteInvalid(parsed, token);
            continue;
        }
        // Only valid items get here; counting continues past the limit so replaceProgressionText
        // can tell that the text had too many items.
        if (++parsed.itemCount <= kMaxTriggerRows) parsed.items.push_back(item);
    }
    return parsed;
}

}  // namespace

DocumentMutationResult DocumentSession::replaceProgressionText(
    std::string const& text, bool resetAutoVoicing, std::optional<std::vector<std::string>> progressionLog,
    std::shared_ptr<KeySection const> key, std::shared_ptr<VoicingSection const> voicing,
    std::shared_ptr<GestureSection const> gesture, UserSettingsSection const& settings, std::uint64_t baseRevision,
    std::string const& transactionId) {
    // The mutation mutex is held for the whole edit, so beginMutation, the rebuild and
    // replaceDocument run against one base; the other mutations in this file take the same lock.
    std::lock_guard mutation(m_mutationMutex);
    ResolvedRevisionPtr base;
    // A failed beginMutation result is returned as it is; otherwise base holds the revision this
    // edit starts from.
    if (auto opened = beginMutation(baseRevision, transactionId, base); !opened.ok()) return opened;
    ProjectDocument const& current = *base->document;
    // document is the working copy, while current stays the base that changes are compared
    // against.
    ProjectDocument document = current;

    ParsedText parsed = readProgressionText(text);
    // The section is copied so the old slots stay readable while new slots are built.
    auto progression = std::make_shared<ProgressionSection>(*current.progression);
    // The normalized text is stored on both the error path and the success path.
    progression->input = parsed.normalized;

    // A key passed by the caller wins; otherwise the current key is the starting point for
    // detection.
    KeySection workingKey = key ? *key : *current.key;
    bool const keyChanged = key && !(*key == *current.key);
    bool const voicingChanged = voicing && !(*voicing == *current.voicing);
    // Only a change of autoVoiceLeading itself counts as a flip; other voicing changes do not.
    bool const autoVoicingFlipped = voicingChanged && voicing->autoVoiceLeading != current.voicing->autoVoiceLeading;
    if (voicingChanged) document.voicing = voicing;
    if (gesture) document.gesture = gesture;
    // Read after the voicing swap, so it reflects the new voicing when one was given.
    bool const autoVoiceLeading = document.voicing->autoVoiceLeading;

    // Error path: the old slots stay, are only respelled when the key changed, and the parse error
    // is recorded; no key detection runs here.
    if (!parsed.invalid.empty()) {
        if (keyChanged) {
            for (auto& slot : progression->slots) {
                if (slot.isRest) continue;
                // Each existing chord is reparsed from its original text so it can be respelled in
                // the new key; one unparseable chord aborts the whole edit with
                // document_key_failed.
                auto chord = Chord::parse(slot.chord.original);
                if (!chord) return {nullptr, "document_key_failed", "Existing slot chord is invalid"};
                slot.chord = documentChordFromChord(*chord, workingKey);
            }
            document.key = std::make_shared<KeySection const>(workingKey);
        }
        if (autoVoicingFlipped) applyAutoVoicingRule(progression->slots, autoVoiceLeading);
        ProgressionParseError error;
        // The message names only the first bad token, errors lists every kept one, and
        // droppedCount the rest; for example, 70 bad tokens give 64 listed and droppedCount 6.
        error.message = "Parsing error: invalid chord " + echoedInput(parsed.invalid.front());
        for (auto const& token : parsed.invalid) error.errors.push_back({echoedInput(token)});
        error.droppedCount = parsed.invalidCount - parsed.invalid.size();
        progression->parseError = std::move(error);
        document.progression = std::move(progression);
        if (progressionLog) document.progressionLog = std::make_shared<ProgressionLog const>(std::move(*progressionLog));
        // The slots change only by respelling or voicing flags, so harmony is re-resolved only
        // when the key or voicing changed.
        bool const reresolve = keyChanged || voicingChanged;
        return replaceDocument(base, std::move(document), settings, transactionId,
                               reresolve ? ChangeImpact::harmony : ChangeImpact::none);
    }
    // Checked after the parse error so that bad tokens are reported first; a text with too many
    // valid items fails without changing the document.
    if (parsed.itemCount > kMaxTriggerRows) {
        return {nullptr, "document_resolution_failed", "Performance plan exceeds the row limit"};
    }

    // Rests are left out and repeated items add repeated chords, so detection sees the chords in
    // item order.
    std::vector<Chord> itemChords;
    for (auto const& item : parsed.items) {
        if (!item.rest) itemChords.push_back(parsed.chords[item.chord]);
    }
    // Changes workingKey only when its autoKey is on.
    detectDocumentKey(workingKey, itemChords);

    auto const& old = current.progression->slots;
    // ids starts with the old slot ids so allocateSlotId hands out ids that do not collide with
    // them.
    SlotIdSet ids = collectSlotIds(old);
    // When forced, isAutoVoiced is recomputed on every chord slot, whether reused or new.
    bool const forced = resetAutoVoicing || autoVoicingFlipped;
    // When the item count equals the old slot count, slots are reused by position; otherwise they
    // are reused by matching original chord text in a forward scan.
    bool const sameLength = parsed.items.size() == old.size();
    std::size_t cursor = 0;
    bool placed = false;
    std::vector<DocumentSlot> slots;
    slots.reserve(parsed.items.size());
    for (std::size_t i = 0; i < parsed.items.size(); ++i) {
        TextItem const& item = parsed.items[i];
        if (item.rest) {
            // A rest keeps the old slot at its position only when that slot was also a rest;
            // otherwise it gets a new rest slot.
            slots.push_back(sameLength && old[i].isRest ? old[i] : makeRestSlot(allocateSlotId(ids)));
            continue;
        }
        DocumentChord stored = documentChordFromChord(parsed.chords[item.chord], workingKey);
        DocumentSlot slot;
        if (sameLength && !old[i].isRest) {
            slot = old[i];
        } else {
            // Scans forward from cursor for the next old chord slot with the same original text;
            // cursor only moves forward, so each old slot is reused at most once and in order.
            // Example: old "C F G" and new "C Am F G": C takes old 0, Am finds none and gets a new
            // slot, F takes old 1 and G takes old 2.
            std::size_t j = cursor;
            while (j < old.size() && (old[j].isRest || old[j].chord.original != stored.original)) ++j;
            if (j < old.size()) {
                slot = old[j];
                cursor = j + 1;
            } else {
                // A new slot is auto-voiced only when autoVoiceLeading is on and a chord slot
                // comes before it.
                slot = makeChordSlot(stored, document, allocateSlotId(ids), autoVoiceLeading && placed);
            }
        }
        slot.isRest = false;
        setSlotTypeChord(slot.type);
        // A reused slot keeps its id and other fields but always gets the new chord spelled in the
        // working key.
        slot.chord = std::move(stored);
        if (forced) slot.isAutoVoiced = autoVoiceLeading && placed;
        // Set after the first chord slot is handled, so under the forced rule the first chord slot
        // is never auto-voiced.
        placed = true;
        slots.push_back(std::move(slot));
    }
    requireUniqueSlotIds(slots);
    progression->slots = std::move(slots);
    progression->parseError.reset();
    document.progression = std::move(progression);
    // The key section is replaced only when the caller or detection changed it; otherwise the
    // current shared pointer stays.
    if (!(workingKey == *current.key)) document.key = std::make_shared<KeySection const>(std::move(workingKey));
    if (progressionLog) document.progressionLog = std::make_shared<ProgressionLog const>(std::move(*progressionLog));
    return replaceDocument(base, std::move(document), settings, transactionId, ChangeImpact::harmony);
}

namespace {

// State for one generated build: the session allocates slot ids, and document and key are the
// working copy and key the chords are spelled in. ids holds the old slot ids so new ones do not
// collide, placed records that a chord slot was already added, for the auto-voicing rule, and
// slots collects the result.
struct GeneratedBuild {
    DocumentSession& session;
    ProjectDocument const& document;
    KeySection const& key;
    SlotIdSet ids;
    bool placed = false;
    std::vector<DocumentSlot> slots;
};

// Parses a locked chord text and respells it in the key; a parse failure throws, and
// applyGeneratedProgression turns that into invalid_generated_progression.
DocumentChord lockedChord(std::string const& text, KeySection const& key) {
    auto chord = Chord::parse(text);
    if (!chord) throw std::runtime_error("Locked generated chord is invalid");
    return documentChordFromChord(*chord, key);
}

// One slot of a generated progression; a "shape" slot lends its length and lock state.
void applyGeneratedItem(GeneratedBuild& build, std::optional<std::string> const& item, DocumentSlot const* shape) {
    // An item holding text is a chord; an empty item is a rest.
    if (item) {
        auto chord = Chord::parse(*item);
        if (!chord) throw std::runtime_error("Generated progression contains an invalid chord");
        DocumentChord stored = documentChordFromChord(*chord, build.key);
        DocumentSlot slot;
        if (shape && !shape->isRest) {
            // A non-rest shape slot is copied whole, keeping its id and other fields, and only its
            // chord is replaced.
            slot = *shape;
            slot.chord = std::move(stored);
        } else {
            // The same rule as elsewhere: the first chord slot of the build is not auto-voiced,
            // and later ones follow autoVoiceLeading.
            bool const autoVoiced = build.document.voicing->autoVoiceLeading && build.placed;
            slot = makeChordSlot(std::move(stored), build.document, build.session.allocateSlotId(build.ids), autoVoiced);
            // A rest shape lends only its duration and lock state to the new chord slot.
            if (shape) {
                slot.duration = shape->duration;
                slot.lockState = shape->lockState;
            }
        }
        slot.isRest = false;
        setSlotTypeChord(slot.type);
        build.placed = true;
        build.slots.push_back(std::move(slot));
        return;
    }
    // A rest item on a rest shape keeps that slot exactly as it is.
    if (shape && shape->isRest) {
        build.slots.push_back(*shape);
        return;
    }
    // Otherwise a new rest slot is made, taking the shape's duration and lock state when a shape
    // is given.
    DocumentSlot slot = makeRestSlot(build.session.allocateSlotId(build.ids));
    if (shape) {
        slot.duration = shape->duration;
        slot.lockState = shape->lockState;
    }
    build.slots.push_back(std::move(slot));
}

}  // namespace

DocumentMutationResult DocumentSession::applyGeneratedProgression(std::vector<std::optional<std::string>> const& items,
                                                                  std::shared_ptr<KeySection const> key,
                                                                  UserSettingsSection const& settings,
                                                                  std::uint64_t baseRevision,
                                                                  std::string const& transactionId) {
    std::lock_guard mutation(m_mutationMutex);
    ResolvedRevisionPtr base;
    if (auto opened = beginMutation(baseRevision, transactionId, base); !opened.ok()) return opened;
    // An empty list is rejected before the document is copied.
    if (items.empty()) return {nullptr, "invalid_generated_progression", "Generated progression contains no items"};
    ProjectDocument document = *base->document;
    // Without a key argument the document's own key is used and stored back unchanged.
    if (!key) key = document.key;
    // Any std::exception from parsing, respelling or the checks in the build becomes an
    // invalid_generated_progression reply, and replaceDocument is not reached.
    try {
        auto const& old = document.progression->slots;
        // build keeps references to document and *key, both of which outlive the build inside this
        // block.
        GeneratedBuild build{*this, document, *key, collectSlotIds(old), false, {}};
        build.slots.reserve(old.size() + items.size());
        // next indexes items; each old slot takes one item while items remain.
        std::size_t next = 0;
        for (auto const& slot : old) {
            bool const full = slot.lockState == "full";
            bool const itemLeft = next < items.size();
            // Once items run out, unlocked old slots are dropped and "full" slots are kept with
            // their own chord respelled in the key.
            if (!itemLeft) {
                if (!full) continue;
                DocumentSlot kept = slot;
                if (!kept.isRest) {
                    kept.chord = lockedChord(kept.chord.original, *key);
                    build.placed = true;
                }
                build.slots.push_back(std::move(kept));
            } else if (full) {
                auto const& item = items[next++];
                // A full slot must get an item of its own kind, chord for chord and rest for rest;
                // a mismatch aborts the build.
                if (slot.isRest != !item) throw std::runtime_error("Generated locked item type does not match its slot");
                DocumentSlot kept = slot;
                if (!kept.isRest) {
                    // The item's chord text, spelled in the key, replaces the locked slot's chord,
                    // while the rest of the slot stays.
                    kept.chord = lockedChord(*item, *key);
                    build.placed = true;
                }
                build.slots.push_back(std::move(kept));
            } else {
                // Only lock state "shape" lends the old slot; other unlocked slots are replaced.
                // Example: old [C full, D shape, E] with items [C, F]: slot 0 keeps C, F takes D's
                // id and fields, and E is dropped because it is not full.
                applyGeneratedItem(build, items[next++], slot.lockState == "shape" ? &slot : nullptr);
            }
        }
        while (next < items.size()) applyGeneratedItem(build, items[next++], nullptr);
        requireUniqueSlotIds(build.slots);
        // Built from a default section rather than a copy, so other fields of the old progression,
        // such as parseError, take their default values.
        auto progression = std::make_shared<ProgressionSection>();
        progression->input = progressionTextFromSlots(build.slots);
        progression->slots = std::move(build.slots);
        // The log grows only when the rebuilt text differs from the base input.
        bool const inputChanged = progression->input != base->document->progression->input;
        document.key = key;
        document.progression = std::move(progression);
        if (inputChanged) appendProgressionLog(document);
    } catch (std::exception const& error) {
        return {nullptr, "invalid_generated_progression", error.what()};
    }
    return replaceDocument(base, std::move(document), settings, transactionId, ChangeImpact::harmony);
}

DocumentMutationResult DocumentSession::applyTransformedProgression(std::vector<DocumentChord> const& chords,
                                                                    std::shared_ptr<KeySection const> key,
                                                                    UserSettingsSection const& settings,
                                                                    std::uint64_t baseRevision,
                                                                    std::string const& transactionId) {
    std::lock_guard mutation(m_mutationMutex);
    ResolvedRevisionPtr base;
    if (auto opened = beginMutation(baseRevision, transactionId, base); !opened.ok()) return opened;
    ProjectDocument document = *base->document;
    if (!key) key = document.key;
    // Copied so the slots can be changed in place while the base stays intact.
    auto progression = std::make_shared<ProgressionSection>(*document.progression);
    std::size_t chordSlots = 0;
    for (auto const& slot : progression->slots) chordSlots += slot.isRest ? 0 : 1;
    // One chord is needed per non-rest slot; for example, slots C r G need exactly two chords.
    if (chords.size() != chordSlots) {
        return {nullptr, "document_transform_failed", "Musical transform returned the wrong chord count"};
    }
    std::size_t k = 0;
    for (auto& slot : progression->slots) {
        // Chords go to chord slots in order and rests are untouched; they are stored as given, not
        // respelled in the key.
        if (!slot.isRest) slot.chord = chords[k++];
    }
    // The text is rebuilt from the chords' original texts, and any parse error is cleared because
    // the input now comes from slots.
    progression->input = progressionTextFromSlots(progression->slots);
    progression->parseError.reset();
    // Compared before the swap, while document.progression still holds the old input.
    bool const inputChanged = progression->input != document.progression->input;
    document.progression = std::move(progression);
    document.key = key;
    if (inputChanged) appendProgressionLog(document);
    return replaceDocument(base, std::move(document), settings, transactionId, ChangeImpact::harmony);
}

}  // namespace tonquill
