// The locked slots of a local generation request: chords and rests that survive a new generation,
// written in the key of the progression on the page. Called by the request handler and the item merge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

// A document holds at most this many slots, so no lock context can mean more.
inline constexpr std::size_t kMaxLockedSlots = 128;

struct LockedSlot {
    std::uint64_t index = 0;
    bool isRest = false;
    Chord chord;                          // chord slots: the parsed symbol
    FunctionalDegreePlacement placement;  // degrees (0-6) of root and slash bass in the source key
    std::string symbol;                   // chord slots: as the user wrote it
};

struct LocalLockContext {
    Key sourceKey;                         // C major without a lock context
    std::string sourceKeyRootSpelling = "C";
    std::vector<LockedSlot> slots;         // indices strictly ascending
};

// {"root", "mode", optional "minorScaleType"}; the root token is read from the start of the root text
// ("ebm" -> "Eb"). False with "Invalid lock source key" or the minor scale type message.
bool parseLockSourceKey(nlohmann::json const& sourceKey, Key& key, std::string& rootSpelling, std::string& error);

// "lockContext" {sourceKey, slots: [{index, type "chord"|"rest", symbol}]}: no member gives the
// empty context. False with a fixed message on the first bad part, also for more than
// kMaxLockedSlots slots; `context` is then left as it was.
bool readLocalLockContext(nlohmann::json const& request, LocalLockContext& context, std::string& error);

}  // namespace tonquill
