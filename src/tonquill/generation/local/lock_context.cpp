/*
 * Reads the optional "lockContext" member of a request into a LocalLockContext. The source key is
 * parsed first, and every slot is then read in array order against that one analysis key. Each
 * chord symbol becomes scale degrees of its root and of any slash bass, measured in the source
 * key. The first bad part stops reading and leaves its message in `error`. The result is built in
 * a local and assigned only once every part has passed, so a failed read never leaves a
 * half-filled context behind.
 */
#include "tonquill/generation/local/lock_context.hpp"

#include <utility>

#include "tonquill/generation/local/generation_config.hpp"
#include "tonquill/theory/roman_rendering.hpp"

namespace tonquill {

namespace {

// Stores the message and returns false, so each check can end its caller in a single return
// statement.
bool fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

// One element of "slots", appended to `slots` on success.
bool readLockedSlot(nlohmann::json const& element, RomanAnalysisKey const& sourceKey, std::vector<LockedSlot>& slots,
                    std::string& error) {
    if (!element.is_object()) return fail(error, "Invalid local generation locked slot");
    auto const index = element.find("index");
    auto const type = element.find("type");
    // The index must be a JSON unsigned number, so -1 or 2.5 fail here with the generic message
    // rather than being converted.
    if (index == element.end() || !index->is_number_unsigned() || type == element.end() || !type->is_string()) {
        return fail(error, "Invalid local generation locked slot");
    }
    LockedSlot slot;
    slot.index = index->get<std::uint64_t>();
    // Each index must be greater than the one read before it: 0, 2, 5 passes, while 0, 2, 2 fails
    // on the third slot and 3, 1 fails on the second.
    if (!slots.empty() && slot.index <= slots.back().index) {
        return fail(error, "Local generation locked slot indices must be unique and ascending");
    }

    auto const symbol = element.find("symbol");
    // A rest carries only its index; a "symbol" member on a rest is an error even when it is null.
    if (*type == "rest") {
        if (symbol != element.end()) return fail(error, "Locked rest must not contain a chord symbol");
        slot.isRest = true;
        slots.push_back(std::move(slot));
        return true;
    }
    // Every type other than "rest" reaches this check, so an unknown type such as "note" also gets
    // the missing-symbol message.
    if (*type != "chord" || symbol == element.end() || !symbol->is_string()) {
        return fail(error, "Locked chord is missing its authored symbol");
    }
    std::string const& text = symbol->get_ref<std::string const&>();
    auto const chord = Chord::parse(text);
    if (!chord) return fail(error, "Invalid locked chord symbol: " + text);

    // The root's degree comes from the spelling the user wrote, not from the pitch class alone, so
    // enharmonic spellings can resolve to different degrees.
    auto const root = romanDegreeOfSpelledRoot(*chord, sourceKey, extractRootSpellingToken(text));
    if (!root) return fail(error, "Locked chord root placement could not be resolved: " + text);
    slot.placement.degree = root->degree;
    // For a slash chord, the bass is resolved as the root of a copy of the chord, using the bass's
    // own spelling token; hasBassDegree stays false for chords without a slash.
    if (chord->bass) {
        Chord bassChord = *chord;
        bassChord.root = *chord->bass;
        auto const bass = romanDegreeOfSpelledRoot(bassChord, sourceKey, extractSlashBassSpellingToken(text));
        if (!bass) return fail(error, "Locked chord bass placement could not be resolved: " + text);
        slot.placement.bassDegree = bass->degree;
        slot.placement.hasBassDegree = true;
    }
    slot.chord = *chord;
    slot.symbol = text;
    slots.push_back(std::move(slot));
    return true;
}

}  // namespace

// `key` and `rootSpelling` are written before the later checks run, so they may hold values even
// when this returns false.
bool parseLockSourceKey(nlohmann::json const& sourceKey, Key& key, std::string& rootSpelling, std::string& error) {
    if (!sourceKey.is_object()) return fail(error, "Invalid lock source key");
    auto const root = sourceKey.find("root");
    auto const mode = sourceKey.find("mode");
    if (root == sourceKey.end() || mode == sourceKey.end() || !root->is_string() || !mode->is_string()) {
        return fail(error, "Invalid lock source key");
    }
    rootSpelling = extractRootSpellingToken(root->get_ref<std::string const&>());
    auto const tonic = parsePitchClass(rootSpelling);
    if (!tonic) return fail(error, "Invalid lock source key");
    // Only the exact strings "major" and "minor" are accepted; "Major" fails.
    if (*mode != "major" && *mode != "minor") return fail(error, "Invalid lock source key");
    bool const minor = *mode == "minor";
    key = Key{*tonic, minor ? Mode::Minor : Mode::Major, MinorScaleType::Natural};
    // The key starts as natural minor, and validateKeyObject makes the final decision on the
    // result, with key.minorScaleType passed to it.
    return validateKeyObject(sourceKey, minor, key.minorScaleType, error, "Lock source key");
}

bool readLocalLockContext(nlohmann::json const& request, LocalLockContext& context, std::string& error) {
    auto const member = request.find("lockContext");
    // A missing member replaces the caller's context with the default one instead of leaving it
    // unchanged.
    if (member == request.end()) {
        context = LocalLockContext{};
        return true;
    }
    if (!member->is_object()) return fail(error, "Invalid local generation lock context");
    auto const sourceKey = member->find("sourceKey");
    auto const slots = member->find("slots");
    // An empty slot array is rejected, even though a missing "lockContext" member is accepted.
    if (sourceKey == member->end() || slots == member->end() || !slots->is_array() || slots->empty()) {
        return fail(error, "Invalid local generation lock context");
    }
    // The count limit is checked before any slot is parsed, so an oversized array is rejected
    // without reading it.
    if (slots->size() > kMaxLockedSlots) {
        return fail(error, "Local generation lock context holds more than " + std::to_string(kMaxLockedSlots) +
                               " slots");
    }

    LocalLockContext read;
    if (!parseLockSourceKey(*sourceKey, read.sourceKey, read.sourceKeyRootSpelling, error)) return false;
    RomanAnalysisKey const analysisKey{read.sourceKey, read.sourceKeyRootSpelling};
    read.slots.reserve(slots->size());
    for (auto const& element : *slots) {
        if (!readLockedSlot(element, analysisKey, read.slots, error)) return false;
    }
    context = std::move(read);
    return true;
}

}  // namespace tonquill
