// The hot bodies of a window's run (WindowRun, window_run_detail.hpp), for the file that places a
// set's lists (set_placement.cpp): they are compiled where they are called. Not installed.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/solver/enumerate/octave_grid_detail.hpp"
#include "tonquill/voicing/solver/enumerate/window_run_detail.hpp"

namespace tonquill::detail {

// The notes of a voicing given as bits over a base note, rising: a vector made from this range
// writes each note straight from the bits and holds exactly as many as it was given.
class BitNotes {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = int;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = int;
    BitNotes(std::uint64_t bits, int base, difference_type index) : m_bits(bits), m_base(base), m_index(index) {}
    // Read only within the range, where bits are left (countr_zero would add a test for none).
    int operator*() const { return m_base + lowestSetBit(m_bits); }
    BitNotes& operator++() {
        m_bits &= m_bits - 1;
        ++m_index;
        return *this;
    }
    BitNotes operator++(int) {
        BitNotes const before = *this;
        ++*this;
        return before;
    }
    difference_type operator-(BitNotes const& other) const { return m_index - other.m_index; }
    bool operator==(BitNotes const& other) const { return m_index == other.m_index; }

private:
    std::uint64_t m_bits;
    int m_base;
    difference_type m_index;
};

inline void WindowRun::placeListOverFreeBass(std::vector<int> const& list, std::uint16_t requiredBassMask) {
    PlacementWindow const window{m_floor,      m_ceiling,        m_options.minSpan, m_options.maxSpan,
                                 std::nullopt, requiredBassMask, bound()};
    m_placer.place(list, m_bases, window, m_budget, [&](std::vector<int> const& voicing) {
        if (voicing.empty() || (requiredBassMask & (1u << pitchClassOfSemitones(voicing.front()))) == 0) return true;
        return keep(voicing);
    });
}

inline void WindowRun::placeListAboveBass(std::vector<int> const& list, std::int64_t bass, BitsAbove const* bits) {
    if (list.empty()) {
        if (m_options.minSpan < 1 && m_options.maxSpan >= 0) keep({static_cast<int>(bass)});
        return;
    }
    if (bits && list.size() <= kBitPositions && bound() == nullptr) {
        walkBits(list, bass, *bits);
        return;
    }
    // Spans are measured from the bass: the full-span check below would drop every placement whose
    // notes reach more than maxSpan above it or never reach minSpan, so they are cut off early.
    NoteRange const above = windowAboveBass(bass, m_floor, m_ceiling, m_options.maxSpan);
    PlacementWindow const window{above.low, above.high, m_options.minSpan, m_options.maxSpan, bass, 0x0FFF, bound()};
    // The placer measures spans from the bass (the note below) and keeps only those within the
    // options' limits. Those kept in the list it writes there directly, as keep() would (a probe
    // stops at the first, so it takes them one by one).
    PlacementCollector const collect{&m_kept, &m_count, m_streaming || m_probe || m_direct ? 0 : m_storeLimit};
    m_placer.place(
        list, m_bases, window, m_budget,
        [&](std::vector<int> const& upper) {
            if (!m_streaming && m_count < m_storeLimit) {
                ++m_count;
                if (m_direct) {
                    CandidateVoicing& voicing = m_voicings.emplace_back();
                    voicing.reserve(upper.size() + 1);
                    voicing.push_back(static_cast<int>(bass));
                    voicing.insert(voicing.end(), upper.begin(), upper.end());
                    return !(m_probe && m_count > 0);
                }
                int* const out = m_kept.room(upper.size() + 1);
                out[0] = static_cast<int>(bass);
                std::copy(upper.begin(), upper.end(), out + 1);
                m_kept.close(upper.size() + 1);
                return !(m_probe && m_count > 0);
            }
            m_scratch.clear();
            m_scratch.push_back(static_cast<int>(bass));
            m_scratch.insert(m_scratch.end(), upper.begin(), upper.end());
            return keep(m_scratch);
        },
        &collect);
}

inline void WindowRun::bitsAbove(std::int64_t bass, BitsAbove& bits) const {
    NoteRange const above = windowAboveBass(bass, m_floor, m_ceiling, m_options.maxSpan);
    std::int64_t const low = above.low;
    // The bass goes below the notes as bit 0 of a kept voicing: the window starts just above it.
    bits.fits = low == bass + 1 && above.high - low < 63;
    if (!bits.fits) return;
    bits.low = low;
    for (int pc : m_set) {
        NoteRange const classAbove = classNotes(m_bases, pc, above);
        std::uint64_t notes = 0;
        for (std::int64_t note = classAbove.low; note <= classAbove.high; note += 12) {
            notes |= std::uint64_t{1} << (note - low);
        }
        bits.notes[pc] = notes;
    }
    std::int64_t const shift = bass + m_options.minSpan - low;
    bits.reaching = shift <= 0 ? ~std::uint64_t{0} : shift >= 64 ? 0 : ~std::uint64_t{0} << shift;
}

inline void WindowRun::walkBits(std::vector<int> const& list, std::int64_t bass, BitsAbove const& bits) {
    std::size_t const count = list.size();
    if (!PitchClassPlacer::chargeSetup(count, m_bases.size(), m_budget)) return;
    std::uint64_t free[kBitPositions];  // per position: its notes, short of those its later repeats need
    int previous[kBitPositions];        // ... an earlier position of its class (or -1)
    bool reachLater[kBitPositions];     // ... a later position can reach the least span
    std::uint64_t const reaching = bits.reaching;
    std::int64_t const low = bits.low;
    // From the back: each position's repeats still to come are counted as it is reached.
    std::uint8_t later[12] = {};
    std::uint64_t laterNotes = 0;
    for (std::size_t p = count; p-- > 0;) {
        int const pc = list[p];
        std::uint64_t notes = bits.notes[pc];
        if (notes == 0) return;  // a class without a note: nothing fits
        for (unsigned r = later[pc]++; r > 0 && notes != 0; --r) {
            notes &= ~(std::uint64_t{1} << (63 - std::countl_zero(notes)));
        }
        free[p] = notes;
        reachLater[p] = (laterNotes & reaching) != 0;
        laterNotes |= notes;
    }
    int latest[12];
    unsigned seen = 0;
    for (std::size_t p = 0; p < count; ++p) {
        int const pc = list[p];
        previous[p] = (seen >> pc) & 1u ? latest[pc] : -1;
        latest[pc] = static_cast<int>(p);
        seen |= 1u << pc;
    }
    std::uint64_t options[kBitPositions];  // per position: the options not tried yet
    std::uint64_t taken[kBitPositions];    // ... the notes chosen before it
    std::uint64_t chosen[kBitPositions];   // ... its own note
    auto const open = [&](std::size_t p, std::uint64_t before) {
        std::uint64_t notes = free[p];
        if (previous[p] >= 0) notes &= ~((chosen[previous[p]] << 1) - 1);
        if (!reachLater[p] && (before & reaching) == 0) notes &= reaching;
        return notes;
    };
    std::size_t const last = count - 1;
    // The last position's options each complete a placement.
    if (last == 0) {
        for (std::uint64_t notes = open(0, 0); notes != 0; notes &= notes - 1) {
            if (!putBits(bass, notes & (~notes + 1), count, low)) return;
        }
        return;
    }
    std::size_t p = 0;
    taken[0] = 0;
    options[0] = open(0, 0);
    while (true) {
        std::uint64_t const notes = options[p];
        if (notes == 0) {
            if (p == 0) return;
            --p;
            continue;
        }
        std::uint64_t const note = notes & (~notes + 1);
        options[p] = notes & (notes - 1);
        chosen[p] = note;
        std::uint64_t const now = taken[p] | note;
        if (p + 1 == last) {
            for (std::uint64_t leaves = open(last, now); leaves != 0; leaves &= leaves - 1) {
                if (!putBits(bass, now | (leaves & (~leaves + 1)), count, low)) return;
            }
            continue;
        }
        taken[p + 1] = now;
        ++p;
        options[p] = open(p, now);
    }
}

// Always inlined: the bit walk keeps each voicing within its loop, not through a call per voicing.
TONQUILL_ALWAYS_INLINE inline bool WindowRun::putBits(std::int64_t bass, std::uint64_t notes, std::size_t count,
                                                        std::int64_t low) {
    if (!m_streaming && m_count < m_storeLimit) [[likely]] {
        ++m_count;
        // Bit walks keep voicings whole (see allowBitWalk); the bass lies just below the
        // window (see bitsAbove), one bit lower.
        auto const notesAndBass = static_cast<std::ptrdiff_t>(count + 1);
        m_voicings.emplace_back(BitNotes(notes << 1 | 1, static_cast<int>(bass), 0),
                                BitNotes(0, static_cast<int>(bass), notesAndBass));
        return !(m_probe && m_count > 0);
    }
    return passBits(bass, notes, low);
}

inline std::uint16_t WindowRun::classesAboveBass(std::int64_t bass) const {
    NoteRange const above = windowAboveBass(bass, m_floor, m_ceiling, m_options.maxSpan);
    std::uint32_t classes = 0;
    for (std::int64_t base : m_bases) {
        // The classes of one base's octave inside the window: a run of bits.
        std::int64_t const first = std::max<std::int64_t>(above.low - base, 0);
        std::int64_t const last = std::min<std::int64_t>(above.high - base, 11);
        if (first > last) continue;
        classes |= ((2u << last) - 1) & ~((1u << first) - 1);
    }
    return static_cast<std::uint16_t>(classes);
}

inline void WindowRun::roomAbove(std::int64_t bass, RoomAbove& room, std::uint8_t* most) const {
    NoteRange const above = windowAboveBass(bass, m_floor, m_ceiling, m_options.maxSpan);
    for (std::size_t i = 0; i < m_set.size(); ++i) {
        int const pc = m_set[i];
        if (pc < 0 || pc >= 12) continue;
        std::uint8_t notes = 0;
        if (!m_bases.empty()) {
            NoteRange const classAbove = classNotes(m_bases, pc, above);
            notes = static_cast<std::uint8_t>(noteCount(classAbove));
            if (notes > 0) room.highest[pc] = classAbove.low + 12 * (notes - 1);
        }
        room.notes[pc] = notes;
        most[i] = std::max(most[i], notes);
    }
}

inline bool WindowRun::holdsNothing(RoomAbove const& room, std::uint16_t needed, std::uint8_t const* repeats,
                                      bool offClasses, std::int64_t bass) const {
    std::int64_t top = std::numeric_limits<std::int64_t>::min();
    for (unsigned bits = needed; bits != 0; bits &= bits - 1) {
        int const pc = std::countr_zero(bits);
        if (repeats[pc] > room.notes[pc]) return true;
        top = std::max(top, room.highest[pc]);
    }
    return !offClasses && top - bass < m_options.minSpan;
}

inline void WindowRun::bassNotes(int bassPc, std::vector<std::int64_t>& notes) const {
    notes.clear();
    for (std::int64_t base : m_bases) {
        std::int64_t const note = base + bassPc;
        if (note >= m_floor && note <= m_ceiling) notes.push_back(note);
    }
}

}  // namespace tonquill::detail
