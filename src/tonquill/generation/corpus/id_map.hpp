// Open-addressing hash map from a 64-bit pair of ids to a small value, for the corpus tables.
// Used by the chord corpus reader to find each trigram context once per index pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonquill {

inline std::uint64_t corpusIdPair(std::uint32_t first, std::uint32_t second) {
    return (static_cast<std::uint64_t>(first) << 32) | second;
}

template <typename Value>
class CorpusIdMap {
public:
    std::size_t size() const { return m_size; }

    Value const* find(std::uint64_t key) const {
        if (m_slots.empty()) return nullptr;
        for (std::size_t i = slotOf(key);; i = (i + 1) & mask()) {
            Slot const& slot = m_slots[i];
            if (slot.key == key) return &slot.value;
            if (slot.key == kEmpty) return nullptr;
        }
    }

    // Inserts or replaces; true when the key is new.
    bool set(std::uint64_t key, Value value) {
        if ((m_size + 1) * 2 > m_slots.size()) grow();
        for (std::size_t i = slotOf(key);; i = (i + 1) & mask()) {
            Slot& slot = m_slots[i];
            if (slot.key == key) {
                slot.value = value;
                return false;
            }
            if (slot.key == kEmpty) {
                slot = {key, value};
                ++m_size;
                return true;
            }
        }
    }

    // Room for `count` entries without regrowing; callers bound count by the bytes that back it.
    void reserve(std::size_t count) {
        std::size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        if (capacity > m_slots.size()) rehash(capacity);
    }

    void clear() {
        m_slots.clear();
        m_size = 0;
    }

private:
    // Ids stay below 2^32 - 1, so an all-ones key never occurs.
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    struct Slot {
        std::uint64_t key = kEmpty;
        Value value{};
    };

    std::size_t mask() const { return m_slots.size() - 1; }

    std::size_t slotOf(std::uint64_t key) const {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdull;
        key ^= key >> 33;
        key *= 0xc4ceb9fe1a85ec53ull;
        key ^= key >> 33;
        return static_cast<std::size_t>(key) & mask();
    }

    void grow() { rehash(m_slots.empty() ? 16 : m_slots.size() * 2); }

    void rehash(std::size_t capacity) {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(capacity, Slot{});
        m_size = 0;
        for (Slot const& slot : old) {
            if (slot.key != kEmpty) set(slot.key, slot.value);
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_size = 0;
};

}  // namespace tonquill
