// A flat least-recently-used table of roughness values keyed by a voicing's notes: entries live in
// one array, so lookups and inserts allocate nothing once it has grown. Held by the voicer-port cache state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace tonquill {

class RoughnessCache {
public:
    // Longer voicings are not kept (only long fixed voicings are; they are scored once per solve).
    static constexpr std::size_t kMaxNotes = 12;

    explicit RoughnessCache(std::size_t capacity);

    std::size_t capacity() const { return m_capacity; }
    std::size_t size() const { return m_entries.size(); }

    // On a hit the entry becomes the most recently used; the pointer holds until the next put.
    double const* get(std::span<int const> key);
    // The same, and on a miss `hash` keeps what the search computed, so that the value computed for
    // that key can go in with insertMissing and without a second search.
    double const* get(std::span<int const> key, std::uint32_t& hash);
    // put for a key that get(key, hash) has just missed, with nothing put in between.
    void insertMissing(std::span<int const> key, std::uint32_t hash, double value);
    // Replaces and promotes an existing entry, or inserts at the front and evicts the least recently
    // used one when full. Keys over kMaxNotes notes are ignored.
    void put(std::span<int const> key, double value);
    bool contains(std::span<int const> key) const;
    // Keys from most to least recently used.
    std::vector<std::vector<int>> order() const;
    void clear();

    // Brace lists, as in `put({60, 64}, 0.5)`.
    double const* get(std::initializer_list<int> key) { return get(std::span<int const>(key.begin(), key.size())); }
    void put(std::initializer_list<int> key, double value) { put(std::span<int const>(key.begin(), key.size()), value); }
    bool contains(std::initializer_list<int> key) const { return contains(std::span<int const>(key.begin(), key.size())); }

private:
    static constexpr std::uint32_t kNone = 0xffffffffu;
    struct Entry {
        int notes[kMaxNotes];
        double value;
        std::uint32_t hash;
        std::uint32_t count;
        std::uint32_t prev;   // towards the most recently used
        std::uint32_t next;   // towards the least recently used
        std::uint32_t chain;  // next entry of the same bucket
    };

    std::uint32_t find(std::span<int const> key, std::uint32_t hash) const;
    void unlinkOrder(std::uint32_t index);
    void linkFront(std::uint32_t index);
    void unlinkChain(std::uint32_t index);
    void rehash(std::size_t buckets);

    std::size_t m_capacity;
    std::vector<Entry> m_entries;
    std::vector<std::uint32_t> m_buckets;  // made on the first put; a power of two of heads
    std::uint32_t m_head = kNone;
    std::uint32_t m_tail = kNone;
};

}  // namespace tonquill
