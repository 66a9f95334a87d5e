// The voicer port's bounded least-recently-used caches (candidate lists and roughness values),
// the per-thread cache state and debug log. Used by candidate enumeration, roughness, the solver and voice leading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tonquill/voicing/solver/base/roughness_cache.hpp"

namespace tonquill {

inline constexpr std::size_t kVoicerPortCandidateCacheCapacity = 256;
inline constexpr std::size_t kVoicerPortRoughnessCacheCapacity = 4096;
// Bytes of candidate lists one candidate cache holds in all (lists, voicings and their notes).
// Ordinary lists take a few kilobytes; the budget keeps many large ones from pinning tens of
// megabytes in a thread or a document's session long after the request.
inline constexpr std::size_t kVoicerPortCandidateCacheByteBudget = std::size_t{8} << 20;

// One voicing: MIDI notes (enumerated ones ascending without repeats; fixed ones as given).
using CandidateVoicing = std::vector<int>;
// A finished candidate list, shared immutably by the caches, the solver and session states.
using SharedCandidateList = std::shared_ptr<std::vector<CandidateVoicing> const>;

// What one enumeration depends on; equal keys always enumerate equal lists.
struct VoicerPortCandidateKey {
    std::vector<int> pitchClasses;  // first entry is the bass pitch class (slash bass or root)
    std::uint16_t requiredBassMask = 0;
    std::int32_t lowestOctave = 0;
    std::int32_t highestOctave = 0;
    std::int32_t ceiling = 0;
    std::int32_t floor = 0;
    std::int32_t minSpan = 0;
    std::int32_t maxSpan = 0;
    bool allowBassChanges = false;
    bool allowDoubling = false;
    std::int32_t minNotes = 0;  // effective counts
    std::int32_t maxNotes = 0;
    friend bool operator==(VoicerPortCandidateKey const&, VoicerPortCandidateKey const&) = default;
};

// seed ^= value + 0x9e3779b9 + (seed << 6) + (seed >> 2), on 64-bit unsigned values.
inline std::uint64_t voicerPortHashCombine(std::uint64_t seed, std::uint64_t value) {
    return seed ^ (value + 0x9e3779b9ULL + (seed << 6) + (seed >> 2));
}

struct VoicerPortCandidateKeyHash {
    std::size_t operator()(VoicerPortCandidateKey const& key) const noexcept;
};

// Seed is the note count; each note is folded in sign-extended.
struct CandidateVoicingHash {
    std::size_t operator()(CandidateVoicing const& voicing) const noexcept;
};

// Entries that count only against the entry capacity.
struct UnitWeight {
    template <typename Value>
    std::size_t operator()(Value const&) const noexcept {
        return 0;
    }
};

// A candidate list weighs the heap bytes it holds: the shared block, the voicing array and each
// voicing's notes, with a word of allocator overhead per block.
struct CandidateListWeight {
    std::size_t operator()(SharedCandidateList const& list) const noexcept;
};

// Hash index plus a doubly linked recency list whose positions the index keeps: O(1) get, put, evict.
// A hit hands out the stored value; nothing is allocated on a hit. Least recently used entries go
// while there are more than `capacity` entries or their weights add up to more than `weightCapacity`.
template <typename Key, typename Value, typename Hash, typename Weigh = UnitWeight>
class LruCache {
public:
    explicit LruCache(std::size_t capacity, std::size_t weightCapacity = static_cast<std::size_t>(-1))
        : m_capacity(capacity), m_weightCapacity(weightCapacity) {
        m_index.max_load_factor(1.0f);
    }
    // The order list points into the index's nodes: a copy would point into the original.
    LruCache(LruCache const&) = delete;
    LruCache& operator=(LruCache const&) = delete;
    LruCache(LruCache&&) noexcept = default;
    LruCache& operator=(LruCache&&) noexcept = default;

    std::size_t capacity() const { return m_capacity; }
    std::size_t size() const { return m_index.size(); }
    std::size_t weight() const { return m_weight; }

    // On a hit the entry becomes the most recently used.
    Value const* get(Key const& key) {
        auto found = m_index.find(key);
        if (found == m_index.end()) return nullptr;
        m_order.splice(m_order.begin(), m_order, found->second.second);
        return &found->second.first;
    }

    // Replaces and promotes an existing entry, or inserts at the front and evicts from the back.
    // The key is taken by value: a caller done with its key moves it in, saving a copy.
    void put(Key key, Value value) {
        // One lookup: an existing entry leaves key and value where they are.
        auto const inserted = m_index.try_emplace(std::move(key), std::move(value), m_order.end());
        if (!inserted.second) {
            auto const found = inserted.first;
            m_weight -= Weigh{}(found->second.first);
            found->second.first = std::move(value);
            m_weight += Weigh{}(found->second.first);
            m_order.splice(m_order.begin(), m_order, found->second.second);
        } else {
            // The index owns the key; the order list points at it, as a node's key never moves.
            try {
                m_order.push_front(&inserted.first->first);
            } catch (...) {
                m_index.erase(inserted.first);
                throw;
            }
            inserted.first->second.second = m_order.begin();
            m_weight += Weigh{}(inserted.first->second.first);
        }
        while ((m_index.size() > m_capacity || m_weight > m_weightCapacity) && !m_order.empty()) {
            auto const last = m_index.find(*m_order.back());
            m_weight -= Weigh{}(last->second.first);
            m_order.pop_back();
            m_index.erase(last);
        }
    }

    bool contains(Key const& key) const { return m_index.find(key) != m_index.end(); }

    // Keys from most to least recently used.
    std::vector<Key> order() const {
        std::vector<Key> keys;
        keys.reserve(m_order.size());
        for (Key const* key : m_order) keys.push_back(*key);
        return keys;
    }

    void clear() {
        m_index.clear();
        m_order.clear();
        m_weight = 0;
    }

private:
    std::size_t m_capacity;
    std::size_t m_weightCapacity;
    std::size_t m_weight = 0;
    std::list<Key const*> m_order;  // into m_index's nodes
    std::unordered_map<Key, std::pair<Value, typename std::list<Key const*>::iterator>, Hash> m_index;
};

// The two caches of one owner: one per thread, and one per voicer-port session state.
struct VoicerPortCacheState {
    explicit VoicerPortCacheState(std::size_t candidateCapacity = kVoicerPortCandidateCacheCapacity,
                         std::size_t roughnessCapacity = kVoicerPortRoughnessCacheCapacity)
        : candidates(candidateCapacity, kVoicerPortCandidateCacheByteBudget), roughness(roughnessCapacity) {}

    LruCache<VoicerPortCandidateKey, SharedCandidateList, VoicerPortCandidateKeyHash,
                       CandidateListWeight>
        candidates;
    RoughnessCache roughness;
};

// The calling thread's cache state, made on first use and destroyed with the thread.
VoicerPortCacheState& voicerPortThreadCaches();

// Empties both caches of the calling thread; session caches are untouched.
void clearVoicerPortCaches();
std::size_t voicerPortCandidateCacheSize();
std::size_t voicerPortRoughnessCacheSize();

// Per-thread debug flag and log; the flag starts off on every thread.
bool voicerPortDebugEnabled();
// Switching off also discards the collected lines.
void setVoicerPortDebugEnabled(bool enabled);
void clearVoicerPortDebugLog();
// Keeps a copy of the line only while the flag is on.
void appendVoicerPortDebugLog(std::string const& line);
// Every line in append order; the log is empty afterwards.
std::vector<std::string> consumeVoicerPortDebugLog();

}  // namespace tonquill
