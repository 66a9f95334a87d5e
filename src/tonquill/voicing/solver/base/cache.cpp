/*
 * Implements the hashes and the weight used by the voicer port's least-recently-used caches, and
 * keeps per-thread state: one cache pair and one debug log per thread, each made on first use. The
 * key hash seeds with the pitch-class count and folds every key field in a fixed order, so keys
 * equal field by field hash equally. The debug log collects lines only while its flag is on;
 * consuming it hands the lines over and leaves it empty.
 */
#include "tonquill/voicing/solver/base/cache.hpp"

#include <utility>

namespace tonquill {

std::size_t VoicerPortCandidateKeyHash::operator()(VoicerPortCandidateKey const& key) const noexcept {
    auto fold = [](std::uint64_t seed, std::int64_t value) {
        return voicerPortHashCombine(seed, static_cast<std::uint64_t>(value));
    };
    // Seeding with the count keeps lists that differ only in length, e.g. {0} and {0, 0}, from
    // starting at the same seed.
    std::uint64_t seed = key.pitchClasses.size();
    for (int pc : key.pitchClasses) seed = fold(seed, pc);
    seed = fold(seed, key.requiredBassMask);
    seed = fold(seed, key.lowestOctave);
    seed = fold(seed, key.highestOctave);
    seed = fold(seed, key.ceiling);
    seed = fold(seed, key.floor);
    seed = fold(seed, key.minSpan);
    seed = fold(seed, key.maxSpan);
    seed = fold(seed, key.allowBassChanges ? 1 : 0);
    seed = fold(seed, key.allowDoubling ? 1 : 0);
    seed = fold(seed, key.minNotes);
    seed = fold(seed, key.maxNotes);
    return static_cast<std::size_t>(seed);
}

std::size_t CandidateVoicingHash::operator()(CandidateVoicing const& voicing) const noexcept {
    std::uint64_t seed = voicing.size();
    for (int note : voicing) {
        seed = voicerPortHashCombine(seed, static_cast<std::uint64_t>(static_cast<std::int64_t>(note)));
    }
    return static_cast<std::size_t>(seed);
}

std::size_t CandidateListWeight::operator()(SharedCandidateList const& list) const noexcept {
    // A null list weighs nothing, so it counts only against the entry capacity.
    if (!list) return 0;
    constexpr std::size_t kBlockOverhead = 16;
    // A fixed 64 bytes plus two blocks of overhead for the shared block and the voicing array;
    // e.g. an empty list with no capacity weighs 96 bytes.
    std::size_t bytes = 64 + kBlockOverhead + list->capacity() * sizeof(CandidateVoicing) + kBlockOverhead;
    // Capacity rather than size is counted, since reserved storage stays held while the list is
    // cached.
    for (auto const& voicing : *list) bytes += voicing.capacity() * sizeof(int) + kBlockOverhead;
    return bytes;
}

namespace {

struct DebugState {
    bool enabled = false;
    std::vector<std::string> lines;
};

DebugState& threadDebugState() {
    thread_local DebugState state;
    return state;
}

}  // namespace

VoicerPortCacheState& voicerPortThreadCaches() {
    thread_local VoicerPortCacheState caches;
    return caches;
}

void clearVoicerPortCaches() {
    auto& caches = voicerPortThreadCaches();
    caches.candidates.clear();
    caches.roughness.clear();
}

std::size_t voicerPortCandidateCacheSize() { return voicerPortThreadCaches().candidates.size(); }

std::size_t voicerPortRoughnessCacheSize() { return voicerPortThreadCaches().roughness.size(); }

bool voicerPortDebugEnabled() { return threadDebugState().enabled; }

void setVoicerPortDebugEnabled(bool enabled) {
    auto& state = threadDebugState();
    state.enabled = enabled;
    if (!enabled) state.lines.clear();
}

void clearVoicerPortDebugLog() { threadDebugState().lines.clear(); }

void appendVoicerPortDebugLog(std::string const& line) {
    auto& state = threadDebugState();
    if (state.enabled) state.lines.push_back(line);
}

std::vector<std::string> consumeVoicerPortDebugLog() {
    auto& state = threadDebugState();
    std::vector<std::string> taken;
    // Swapping empties the thread's log without copying the lines; the enabled flag is left as it
    // was.
    taken.swap(state.lines);
    return taken;
}

}  // namespace tonquill
