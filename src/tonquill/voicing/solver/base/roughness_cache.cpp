/*
 * A fixed-capacity least-recently-used map from short note lists to doubles, kept in one entry
 * vector. Each Entry is linked into two lists at once: a hash bucket chain through `chain`, with
 * heads in m_buckets, and a doubly linked recency list through prev/next, running from m_head
 * (most recent) to m_tail. get and put search through find and move a hit to the front.
 * insertMissing adds at the front and, once the vector has reached capacity, reuses the tail's
 * slot, so entry indices stay stable until clear.
 */
#include "tonquill/voicing/solver/base/roughness_cache.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace tonquill {

namespace {

// A multiplicative hash over the count and the notes in place: one multiply a note. It only spreads
// keys over buckets, so any mixing that separates near voicings will do.
std::uint32_t hashOf(std::span<int const> key) {
    // Seeding with the count makes keys of different lengths start from different states.
    std::uint64_t seed = key.size();
    for (int note : key) seed = (seed ^ static_cast<std::uint32_t>(note)) * 0x9e3779b97f4a7c15ULL;
    return static_cast<std::uint32_t>(seed >> 32);
}

}  // namespace

RoughnessCache::RoughnessCache(std::size_t capacity)
    : m_capacity(std::min<std::size_t>(capacity, std::size_t{1} << 24)) {}

std::uint32_t RoughnessCache::find(std::span<int const> key, std::uint32_t hash) const {
    // Before the first insert there are no buckets, and size() - 1 would wrap.
    if (m_buckets.empty()) return kNone;
    // Masking needs a power-of-two bucket count: with 16 buckets, hash 0x35 lands in bucket 5.
    for (std::uint32_t i = m_buckets[hash & (m_buckets.size() - 1)]; i != kNone; i = m_entries[i].chain) {
        Entry const& e = m_entries[i];
        // The count check makes std::equal compare keys of the same length, since it reads
        // key.size() notes from e.notes.
        if (e.hash == hash && e.count == key.size() && std::equal(key.begin(), key.end(), e.notes)) return i;
    }
    return kNone;
}

void RoughnessCache::unlinkOrder(std::uint32_t index) {
    Entry& e = m_entries[index];
    // An entry at either end has kNone on that side, so the head or tail itself moves instead.
    if (e.prev != kNone) m_entries[e.prev].next = e.next; else m_head = e.next;
    if (e.next != kNone) m_entries[e.next].prev = e.prev; else m_tail = e.prev;
}

void RoughnessCache::linkFront(std::uint32_t index) {
    Entry& e = m_entries[index];
    e.prev = kNone;
    e.next = m_head;
    // In an empty list the new entry is also the tail.
    if (m_head != kNone) m_entries[m_head].prev = index; else m_tail = index;
    m_head = index;
}

void RoughnessCache::unlinkChain(std::uint32_t index) {
    // Requires the entry to be in its bucket's chain. Walking pointers to links removes a chain
    // head and a middle entry the same way.
    std::uint32_t* link = &m_buckets[m_entries[index].hash & (m_buckets.size() - 1)];
    while (*link != index) link = &m_entries[*link].chain;
    *link = m_entries[index].chain;
}

double const* RoughnessCache::get(std::span<int const> key) {
    std::uint32_t hash = 0;
    return get(key, hash);
}

double const* RoughnessCache::get(std::span<int const> key, std::uint32_t& hash) {
    // Nothing is kept at capacity 0, so there is neither a search nor an insert to hash for.
    if (key.size() > kMaxNotes || m_capacity == 0) return nullptr;
    hash = hashOf(key);
    std::uint32_t const index = find(key, hash);
    if (index == kNone) return nullptr;
    if (index != m_head) {
        unlinkOrder(index);
        linkFront(index);
    }
    // Points into m_entries, so a later insert that grows the vector or reuses this slot
    // invalidates it.
    return &m_entries[index].value;
}

bool RoughnessCache::contains(std::span<int const> key) const {
    return key.size() <= kMaxNotes && find(key, hashOf(key)) != kNone;
}

void RoughnessCache::put(std::span<int const> key, double value) {
    if (key.size() > kMaxNotes || m_capacity == 0) return;
    std::uint32_t const hash = hashOf(key);
    std::uint32_t index = find(key, hash);
    if (index != kNone) {
        // The slot is kept and only the value changes, then it is promoted like a hit.
        m_entries[index].value = value;
        if (index != m_head) {
            unlinkOrder(index);
            linkFront(index);
        }
        return;
    }
    insertMissing(key, hash, value);
}

void RoughnessCache::insertMissing(std::span<int const> key, std::uint32_t hash, double value) {
    if (key.size() > kMaxNotes || m_capacity == 0) return;
    std::uint32_t index = kNone;
    // The bucket array grows with the entries (at most half full), so a short-lived table stays small.
    std::size_t const fullBuckets = std::bit_ceil(std::max<std::size_t>(2 * m_capacity, 16));
    if (m_buckets.empty()) {
        m_buckets.assign(std::min<std::size_t>(fullBuckets, 256), kNone);
        m_entries.reserve(std::min<std::size_t>(m_capacity, 128));
    } else if (2 * (m_entries.size() + 1) > m_buckets.size() && m_buckets.size() < fullBuckets) {
        rehash(m_buckets.size() * 2);
    }
    // unlinkChain finds the bucket from the old hash, so eviction must run before the fields below
    // are overwritten.
    if (m_entries.size() == m_capacity) {
        index = m_tail;  // reuse the least recently used slot
        unlinkOrder(index);
        unlinkChain(index);
    } else {
        index = static_cast<std::uint32_t>(m_entries.size());
        m_entries.emplace_back();
    }
    Entry& e = m_entries[index];
    std::copy(key.begin(), key.end(), e.notes);
    e.count = static_cast<std::uint32_t>(key.size());
    e.value = value;
    e.hash = hash;
    // The new entry goes at the head of its bucket's chain.
    std::uint32_t& bucket = m_buckets[hash & (m_buckets.size() - 1)];
    e.chain = bucket;
    bucket = index;
    linkFront(index);
}

void RoughnessCache::rehash(std::size_t buckets) {
    // Every slot up to size() is live, since slots are only reused and never freed, so all of them
    // are relinked.
    m_buckets.assign(buckets, kNone);
    for (std::uint32_t i = 0; i < m_entries.size(); ++i) {
        std::uint32_t& bucket = m_buckets[m_entries[i].hash & (buckets - 1)];
        m_entries[i].chain = bucket;
        bucket = i;
    }
}

std::vector<std::vector<int>> RoughnessCache::order() const {
    std::vector<std::vector<int>> keys;
    keys.reserve(m_entries.size());
    for (std::uint32_t i = m_head; i != kNone; i = m_entries[i].next) {
        keys.emplace_back(m_entries[i].notes, m_entries[i].notes + m_entries[i].count);
    }
    return keys;
}

void RoughnessCache::clear() {
    m_entries.clear();
    // Dropping the buckets makes the next insert redo the small first sizing; the capacity is
    // kept.
    m_buckets.clear();
    m_head = kNone;
    m_tail = kNone;
}

}  // namespace tonquill
