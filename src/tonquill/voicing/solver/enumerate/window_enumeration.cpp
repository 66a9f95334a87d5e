#include "tonquill/voicing/solver/enumerate/window_enumeration_detail.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/solver/enumerate/placement.hpp"
#include "tonquill/voicing/solver/enumerate/register_walk.hpp"
#include "tonquill/voicing/solver/base/test_hooks_detail.hpp"
#include "tonquill/voicing/solver/vector/compiler.hpp"

namespace tonquill {

namespace {

thread_local std::uint64_t t_stepLimit = kVoicerPortMaxPlacementSteps;

void gridBases(VoicerPortOptions const& options, std::vector<std::int64_t>& bases) {
    bases.clear();
    for (std::int64_t octave = detail::lowestGridOctave(options); octave <= detail::highestGridOctave(options); ++octave) {
        bases.push_back(60 + 12 * octave);
    }
}

// What the window above one fixed bass holds for the set's pitch classes 0-11 (entries of other
// classes are left unset).
struct RoomAbove {
    std::uint8_t notes[12];    // per class of the set: its notes there
    std::int64_t highest[12];  // ... and the highest of them (when it has any)
};

// The window above one fixed bass as bits over its low end, when it is narrower than 64 notes:
// per pitch class 0-11 its notes there, and the notes that reach the least span above the bass.
// Left unset until made (an enumeration keeps one per bass on the stack).
struct BitsAbove {
    bool fits;
    std::int64_t low;
    std::uint64_t reaching;
    std::uint64_t notes[12];
};

// Basses whose windows an enumeration keeps as bits (the clipped grid has 13 octaves).
constexpr std::size_t kBitBasses = 16;

// Work buffers of one enumeration; the thread's ordinary enumerations reuse one set, so that
// enumerating allocates little more than the voicings it keeps.
struct EnumerationBuffers {
    // Voicings kept so far, end to end, so that a run abandoned past its store limit has allocated
    // nothing per voicing; capacity is kept between calls.
    detail::FlatVoicings kept;
    // Voicings kept whole instead, by the runs that walk bits (see allowBitWalk): each is written
    // once, at the price of its allocation should the run be abandoned; capacity is kept too.
    std::vector<CandidateVoicing> voicings;
    std::vector<int> voicing;               // bass plus the notes placed above it
    std::vector<std::int64_t> bases;
    std::vector<std::int64_t> room;
    std::vector<std::int64_t> basses;
    std::vector<std::uint16_t> reachable;  // per bass: the classes with a note above it
    std::vector<RoomAbove> rooms;          // per bass: what the window above it holds (when counted)
    std::vector<int> upper;
    std::vector<std::int64_t> spare;
    std::vector<std::int64_t> spareFrom;
    std::vector<int> current;
    std::vector<std::int64_t> taken;
};

// C(n, k) as a double (large values only need to compare as large).
double binomial(std::int64_t n, std::int64_t k) {
    if (k < 0 || k > n) return 0.0;
    double value = 1.0;
    for (std::int64_t i = 1; i <= k; ++i) value = value * static_cast<double>(n - k + i) / static_cast<double>(i);
    return value;
}

// More steps than any placement of `notes` pitch classes on `bases` grid notes each can take
// without cut-offs: its setup plus, per depth, every option of every node above.
double placementStepCeiling(std::int64_t notes, std::int64_t bases) {
    double total = static_cast<double>(notes) * static_cast<double>(bases + 1);
    double level = 1.0;
    for (std::int64_t i = 0; i < notes; ++i) {
        level *= static_cast<double>(bases);
        total += level;
    }
    return total;
}

// Chords with at least this many pitch classes have their voicings counted before a hand-over run
// (smaller ones list few voicings, and quickly).
constexpr std::int64_t kCountedPitchClasses = 6;

// Past this many voicings (or notes of them) the kept capacity is given back after the call.
constexpr std::size_t kRetainedResultCapacity = 1024;
constexpr std::size_t kRetainedNoteCapacity = 16 * kRetainedResultCapacity;

// Multisets of `size` pitch classes from `set` in lexicographic order of positions. A pitch class is
// doubled only as often as the grid has further notes for it (any more could never be placed), and a
// branch that cannot reach `size` within those limits is not entered; every node costs a step.
class MultisetWalker {
public:
    MultisetWalker(std::vector<int> const& set, std::vector<std::int64_t> const& room, detail::PlacementBudget& budget,
                   EnumerationBuffers& buffers)
        : m_set(set), m_budget(budget), m_spare(buffers.spare), m_spareFrom(buffers.spareFrom),
          m_current(buffers.current), m_taken(buffers.taken) {
        m_spare.clear();
        for (std::int64_t notes : room) m_spare.push_back(std::max<std::int64_t>(notes - 1, 0));
        m_spareFrom.assign(m_spare.size() + 1, 0);
        for (std::size_t i = m_spare.size(); i-- > 0;) m_spareFrom[i] = m_spareFrom[i + 1] + m_spare[i];
    }

    // Takes no more than `most[i]` extra copies of the class at index `i` (where fewer than the
    // grid allows).
    void limit(std::int64_t const* most) {
        bool changed = false;
        for (std::size_t i = 0; i < m_spare.size(); ++i) {
            if (most[i] >= m_spare[i]) continue;
            m_spare[i] = std::max<std::int64_t>(most[i], 0);
            changed = true;
        }
        if (!changed) return;
        for (std::size_t i = m_spare.size(); i-- > 0;) m_spareFrom[i] = m_spareFrom[i + 1] + m_spare[i];
    }

    // Visits `prefix` followed by each multiset of `size` classes (one list, built in place).
    template <typename Visit>
    void walk(std::vector<int> const& prefix, std::size_t size, Visit&& visit) {
        m_current.assign(prefix.begin(), prefix.end());
        m_taken.assign(m_set.size(), 0);
        // m_current keeps its capacity (reserved for the notes of any list), so the multiset is
        // written in place and only its size changes per node.
        m_current.resize(prefix.size() + size);
        Walk const walk{m_set.data(), m_set.size(), m_spare.data(), m_spareFrom.data(), m_taken.data(),
                        m_current.data() + prefix.size(), size};
        step(walk, 0, 0, visit);
    }

private:
    // The fixed inputs of one walk, read through plain pointers at every node.
    struct Walk {
        int const* set;
        std::size_t classes;
        std::int64_t const* spare;
        std::int64_t const* spareFrom;
        std::int64_t* taken;
        int* chosen;  // the multiset's place in m_current
        std::size_t size;
    };

    template <typename Visit>
    bool step(Walk const& walk, std::size_t from, std::size_t depth, Visit& visit) {
        if (m_budget.stepsLeft == 0) {
            m_budget.exhausted = true;
            return false;
        }
        --m_budget.stepsLeft;
        if (depth == walk.size) return visit(static_cast<std::vector<int> const&>(m_current));
        auto const need = static_cast<std::int64_t>(walk.size - depth);
        for (std::size_t i = from; i < walk.classes; ++i) {
            if (walk.spare[i] - walk.taken[i] + walk.spareFrom[i + 1] < need) break;
            if (walk.taken[i] >= walk.spare[i]) continue;
            ++walk.taken[i];
            walk.chosen[depth] = walk.set[i];
            bool const more = step(walk, i, depth + 1, visit);
            --walk.taken[i];
            if (!more) return false;
        }
        return true;
    }

    std::vector<int> const& m_set;
    detail::PlacementBudget& m_budget;
    std::vector<std::int64_t>& m_spare;      // extra copies each pitch class can still take
    std::vector<std::int64_t>& m_spareFrom;  // suffix sums of m_spare
    std::vector<int>& m_current;
    std::vector<std::int64_t>& m_taken;
};

// Work buffers of the thread's enumerations, reused so that enumerating allocates little more
// than the voicings it keeps. One enumeration runs at a time on a thread (the sink never enumerates).
struct EnumerationScratch {
    detail::PitchClassPlacer placer;
    std::vector<int> set;
    EnumerationBuffers buffers;
};

EnumerationScratch& threadScratch() {
    // Reserved once, when the thread first enumerates, so the buffers do not move later among
    // the voicings of long lists (the end-to-end voicings only when a run first keeps them so).
    thread_local EnumerationScratch scratch = [] {
        EnumerationScratch made;
        // One entry per grid octave or per pitch class of the set (and one more): the clipped grid
        // has 13 octaves, a chord at most 12 classes.
        constexpr std::size_t kGridEntries = 16;
        for (auto* entries : {&made.buffers.bases, &made.buffers.room, &made.buffers.basses, &made.buffers.spare,
                              &made.buffers.spareFrom, &made.buffers.taken}) {
            entries->reserve(kGridEntries);
        }
        made.buffers.reachable.reserve(kGridEntries);
        made.buffers.rooms.reserve(kGridEntries);
        constexpr std::size_t kNotes = 256;
        for (auto* notes : {&made.set, &made.buffers.voicing, &made.buffers.upper, &made.buffers.current}) {
            notes->reserve(kNotes);
        }
        return made;
    }();
    return scratch;
}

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

class Enumeration {
public:
    // A probe stops at the first voicing. With a sink every voicing goes to it and the list keeps
    // at most `storeLimit` of them (none once that is passed).
    // With `handOver` an enumeration past the store limit stops instead of streaming, and the
    // caller walks the voicings in register order (abandoned() tells).
    Enumeration(std::vector<int> const& set, VoicerPortOptions const& options, std::int64_t floor,
                std::int64_t ceiling, bool probe, CandidateSink* sink, std::size_t storeLimit,
                EnumerationBuffers& buffers, bool handOver = false)
        : m_set(set), m_options(options), m_floor(floor), m_ceiling(ceiling), m_probe(probe),
          m_sink(sink), m_storeLimit(storeLimit), m_handOver(handOver), m_bases(buffers.bases), m_room(buffers.room),
          m_kept(buffers.kept), m_voicings(buffers.voicings), m_scratch(buffers.voicing),
          m_placer(threadScratch().placer) {
        gridBases(options, m_bases);
        m_room.clear();
        forgetKept();
        m_placer.resetPruned();
        m_placer.allowCutOffs(false);
        m_budget.stepsLeft = t_stepLimit;
        for (int pc : m_set) {
            std::int64_t count = 0;
            if (!m_bases.empty()) {
                // The grid bases rise an octave at a time (gridBases): the class's notes are every twelfth.
                std::int64_t first = m_bases.front() + pc;
                if (first < floor) first += (floor - first + 11) / 12 * 12;
                std::int64_t const top = std::min(ceiling, m_bases.back() + pc);
                if (first <= top) count = (top - first) / 12 + 1;
            }
            m_room.push_back(count);
            m_availableNotes += count;
        }
    }

    // Sizes past the number of distinct notes in the window, or past maxSpan + 1 (distinct notes
    // within the span), can never be placed.
    std::int64_t sizeLimit(std::int64_t maximum) const {
        return std::min({maximum, m_availableNotes, std::int64_t{m_options.maxSpan} + 1});
    }

    void placeFree(std::vector<int> const& list, std::uint16_t requiredBassMask) {
        detail::PlacementWindow const window{m_floor,       m_ceiling,        m_options.minSpan, m_options.maxSpan,
                                             std::nullopt,  requiredBassMask, bound()};
        m_placer.place(list, m_bases, window, m_budget, [&](std::vector<int> const& voicing) {
            if (voicing.empty() || (requiredBassMask & (1u << pitchClassOfSemitones(voicing.front()))) == 0) return true;
            return keep(voicing);
        });
    }

    // With `bits` (see allowBitWalk) and no bound the placement walks the window's bits itself.
    void placeAboveBass(std::vector<int> const& list, std::int64_t bass, BitsAbove const* bits = nullptr) {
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
        std::int64_t const high = std::min(m_ceiling, bass + std::max<std::int64_t>(m_options.maxSpan, -1));
        detail::PlacementWindow const window{std::max(bass + 1, m_floor), high, m_options.minSpan, m_options.maxSpan,
                                             bass, 0x0FFF, bound()};
        // The placer measures spans from the bass (the note below) and keeps only those within the
        // options' limits. Those kept in the list it writes there directly, as keep() would (a probe
        // stops at the first, so it takes them one by one).
        detail::PlacementCollector const collect{&m_kept, &m_count,
                                                 m_streaming || m_probe || m_direct ? 0 : m_storeLimit};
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

    // Placements over a bass may walk bits instead of the placer when the walk goes uncounted
    // (`cutOffs`), every class of the set lies in 0-11 and the grid bases share one class: then
    // distinct classes never meet on a note, and the bits give the placer's placements in its order.
    void allowBitWalk(bool cutOffs) {
        m_bitWalk = cutOffs && !m_bases.empty() &&
                    std::all_of(m_set.begin(), m_set.end(), [](int pc) { return pc >= 0 && pc < 12; }) &&
                    std::all_of(m_bases.begin(), m_bases.end(), [&](std::int64_t base) {
                        return pitchClassOfSemitones(base) == pitchClassOfSemitones(m_bases.front());
                    });
        // Such a run keeps each voicing as its own vector from the start (the list takes them
        // over): a voicing is written once, not kept end to end and copied out again.
        m_direct = m_bitWalk;
    }
    bool bitWalk() const { return m_bitWalk; }
    // Whether voicings are kept whole (else end to end in the flat buffer).
    bool keepsWhole() const { return m_direct; }

    // The window placeAboveBass uses above `bass`, as bits (`fits` is false when it is too wide);
    // only the classes of the set are filled.
    void bitsAbove(std::int64_t bass, BitsAbove& bits) const {
        std::int64_t const low = std::max(bass + 1, m_floor);
        std::int64_t const high = std::min(m_ceiling, bass + std::max<std::int64_t>(m_options.maxSpan, -1));
        // The bass goes below the notes as bit 0 of a kept voicing: the window starts just above it.
        bits.fits = low == bass + 1 && high - low < 63;
        if (!bits.fits) return;
        bits.low = low;
        // The grid bases rise an octave at a time (gridBases): a class's notes are every twelfth.
        for (int pc : m_set) {
            std::int64_t note = m_bases.front() + pc;
            if (note < low) note += (low - note + 11) / 12 * 12;
            std::int64_t const top = std::min(high, m_bases.back() + pc);
            std::uint64_t notes = 0;
            for (; note <= top; note += 12) notes |= std::uint64_t{1} << (note - low);
            bits.notes[pc] = notes;
        }
        std::int64_t const shift = bass + m_options.minSpan - low;
        bits.reaching = shift <= 0 ? ~std::uint64_t{0} : shift >= 64 ? 0 : ~std::uint64_t{0} << shift;
    }

    // The placer's walk over a note below (positions in list order, each note ascending, equal
    // classes on rising notes, every placement reaching the least span) on bits: a position's
    // options are a mask, so a node costs a few operations. Like the placer it charges only the
    // setup, and it cuts off only branches that complete nothing.
    void walkBits(std::vector<int> const& list, std::int64_t bass, BitsAbove const& bits) {
        std::size_t const count = list.size();
        if (!detail::PitchClassPlacer::chargeSetup(count, m_bases.size(), m_budget)) return;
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

    // Keeps the bass plus `count` notes given as bits over `low`, as placeAboveBass keeps what the
    // placer finds; false: stop.
    bool putBits(std::int64_t bass, std::uint64_t notes, std::size_t count, std::int64_t low) {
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

    // Past the list's room: the voicing goes through keep() (kept out of the walk's loop).
    TONQUILL_NOINLINE bool passBits(std::int64_t bass, std::uint64_t notes, std::int64_t low) {
        m_scratch.clear();
        m_scratch.push_back(static_cast<int>(bass));
        for (; notes != 0; notes &= notes - 1) m_scratch.push_back(static_cast<int>(low + std::countr_zero(notes)));
        return keep(m_scratch);
    }

    // The pitch classes (bit per class 0-11) with a note in the window placeAboveBass uses.
    std::uint16_t classesAboveBass(std::int64_t bass) const {
        std::int64_t const low = std::max(bass + 1, m_floor);
        std::int64_t const high = std::min(m_ceiling, bass + std::max<std::int64_t>(m_options.maxSpan, -1));
        std::uint32_t classes = 0;
        for (std::int64_t base : m_bases) {
            // The classes of one base's octave inside the window: a run of bits.
            std::int64_t const first = std::max<std::int64_t>(low - base, 0);
            std::int64_t const last = std::min<std::int64_t>(high - base, 11);
            if (first > last) continue;
            classes |= ((2u << last) - 1) & ~((1u << first) - 1);
        }
        return static_cast<std::uint16_t>(classes);
    }

    // What the window placeAboveBass uses holds for the classes of the set; `most` (per index of
    // the set) keeps the most notes any window so far holds of each.
    void roomAbove(std::int64_t bass, RoomAbove& room, std::uint8_t* most) const {
        std::int64_t const low = std::max(bass + 1, m_floor);
        std::int64_t const high = std::min(m_ceiling, bass + std::max<std::int64_t>(m_options.maxSpan, -1));
        for (std::size_t i = 0; i < m_set.size(); ++i) {
            int const pc = m_set[i];
            if (pc < 0 || pc >= 12) continue;
            std::uint8_t notes = 0;
            // The grid bases rise an octave at a time (gridBases): the class's notes are every twelfth.
            std::int64_t first = m_bases.empty() ? 0 : m_bases.front() + pc;
            if (first < low) first += (low - first + 11) / 12 * 12;
            std::int64_t const top = m_bases.empty() ? first - 1 : std::min(high, m_bases.back() + pc);
            if (first <= top) {
                notes = static_cast<std::uint8_t>((top - first) / 12 + 1);
                room.highest[pc] = first + 12 * (notes - 1);
            }
            room.notes[pc] = notes;
            most[i] = std::max(most[i], notes);
        }
    }

    // Whether a placement of `list` over `bass` surely finds nothing: a class repeated more often
    // than the window has notes of it (repeats take distinct notes), or no note high enough for
    // the least span above the bass. `repeats` counts the list's classes 0-11 (`needed`); with
    // `offClasses` it holds others, which are never ruled out.
    bool holdsNothing(RoomAbove const& room, std::uint16_t needed, std::uint8_t const* repeats, bool offClasses,
                      std::int64_t bass) const {
        std::int64_t top = std::numeric_limits<std::int64_t>::min();
        for (unsigned bits = needed; bits != 0; bits &= bits - 1) {
            int const pc = std::countr_zero(bits);
            if (repeats[pc] > room.notes[pc]) return true;
            top = std::max(top, room.highest[pc]);
        }
        return !offClasses && top - bass < m_options.minSpan;
    }

    // Whether placements are cut off by the sink's bound (which may mark the answer pruned).
    bool bounded() const { return bound() != nullptr; }
    // Whether the run may stream to its sink, and so come under the sink's bound.
    bool mayStream() const { return m_sink != nullptr && !m_handOver; }

    // A placement with a pitch class that has no note in its window finds nothing: it only costs
    // the placer's setup.
    void skipPlacement(std::vector<int> const& list) {
        detail::PitchClassPlacer::chargeSetup(list.size(), m_bases.size(), m_budget);
    }

    void bassNotes(int bassPc, std::vector<std::int64_t>& notes) const {
        notes.clear();
        for (std::int64_t base : m_bases) {
            std::int64_t const note = base + bassPc;
            if (note >= m_floor && note <= m_ceiling) notes.push_back(note);
        }
    }

    std::vector<std::int64_t> const& room() const { return m_room; }
    detail::PlacementBudget& budget() { return m_budget; }
    bool stopped() const { return m_budget.exhausted || m_abandoned || (m_probe && m_count > 0); }
    bool abandoned() const { return m_abandoned; }
    std::vector<std::int64_t> const& bases() const { return m_bases; }
    std::int64_t floor() const { return m_floor; }
    std::int64_t ceiling() const { return m_ceiling; }
    // The kept voicings as a list (empty when not stored); the buffers are left empty.
    SharedCandidateList takeList() {
        std::vector<CandidateVoicing> list;
        if (stored()) {
            if (m_direct) {
                list.reserve(m_voicings.size());
                list.insert(list.end(), std::make_move_iterator(m_voicings.begin()),
                            std::make_move_iterator(m_voicings.end()));
            } else {
                list.reserve(m_kept.count());
                m_kept.forEach([&](int const* first, int const* last) { list.emplace_back(first, last); });
            }
        }
        forgetKept();
        return std::make_shared<std::vector<CandidateVoicing> const>(std::move(list));
    }
    std::size_t count() const { return m_count; }
    // Complete and short enough to keep.
    bool stored() const { return m_count <= m_storeLimit && !m_placer.pruned(); }
    bool pruned() const { return m_placer.pruned(); }

private:
    // Empties the kept buffers, giving back capacity past what the thread keeps between calls.
    void forgetKept() {
        m_kept.clear(kRetainedNoteCapacity, kRetainedResultCapacity);
        m_voicings.clear();
        if (m_voicings.capacity() > kRetainedResultCapacity) std::vector<CandidateVoicing>().swap(m_voicings);
    }

    detail::PlacementBound const* bound() const { return m_sink && m_streaming ? m_sink->placementBound() : nullptr; }

    // Voicings are kept in the list until it passes the store limit; from then on they go to the
    // sink, the ones kept so far first, and the list is dropped.
    bool keep(std::vector<int> const& voicing) {
        ++m_count;
        if (!m_streaming) {
            if (m_count <= m_storeLimit) {
                if (m_direct) {
                    m_voicings.push_back(voicing);
                } else {
                    m_kept.append(voicing);
                }
                return !(m_probe && m_count > 0);
            }
            if (m_handOver) {
                m_abandoned = true;
                forgetKept();
                return false;
            }
            m_streaming = true;
            if (m_sink) {
                std::vector<int> earlier;
                m_kept.forEach([&](int const* first, int const* last) {
                    earlier.assign(first, last);
                    m_sink->accept(earlier);
                });
                for (CandidateVoicing const& kept : m_voicings) m_sink->accept(kept);
            }
            forgetKept();
        }
        if (m_sink) m_sink->accept(voicing);
        return !(m_probe && m_count > 0);
    }

    // Positions a bit walk holds (more never fit a window narrower than 64 notes).
    static constexpr std::size_t kBitPositions = 64;

    std::vector<int> const& m_set;
    VoicerPortOptions const& m_options;
    std::int64_t m_floor;
    std::int64_t m_ceiling;
    bool m_probe;
    CandidateSink* m_sink;
    std::size_t m_storeLimit;
    bool m_handOver;
    bool m_abandoned = false;
    std::size_t m_count = 0;
    bool m_streaming = false;
    bool m_bitWalk = false;
    bool m_direct = false;  // voicings are kept in m_voicings, not m_kept
    std::vector<std::int64_t>& m_bases;
    std::vector<std::int64_t>& m_room;
    std::int64_t m_availableNotes = 0;
    detail::PlacementBudget m_budget;
    detail::FlatVoicings& m_kept;
    std::vector<CandidateVoicing>& m_voicings;  // the voicings kept whole (m_direct)
    std::vector<int>& m_scratch;
    detail::PitchClassPlacer& m_placer;
};

// One window's enumeration once its request is checked: the pitch-class set (sorted, without
// repeats) and the note counts the runs place, the fixed bass counted.
struct WindowWork {
    detail::EnumerationRequest const& request;
    std::vector<int> const& set;
    std::int64_t setSize = 0;
    std::int64_t smallest = 0;
    std::int64_t largest = 0;
    bool cutOffs = false;  // placements may cut off branches that complete nothing
};

// The request's pitch-class set, sorted without repeats (in the thread's scratch), once the request
// is one that can be enumerated. Throws the errors of enumeratePitchClassSetVoicings.
std::vector<int> const& checkedSet(detail::EnumerationRequest const& request) {
    if (request.pitchClasses.empty()) throw std::runtime_error("empty pitch-class set not permitted");
    std::vector<int>& set = threadScratch().set;
    set.assign(request.pitchClasses.begin(), request.pitchClasses.end());
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    if (request.options.allowDoubling && request.maxNotes < static_cast<std::int64_t>(set.size())) {
        throw std::runtime_error("cannot voice this pitch-class set with requested maxNotes without omitting pitch classes");
    }
    if (request.bassFixed && std::find(set.begin(), set.end(), request.firstPitchClass) == set.end()) {
        throw std::runtime_error("fixed bass pitch class missing from pitch-class set");
    }
    return set;
}

detail::RegisterWalkInput registerInput(WindowWork const& w, Enumeration& first) {
    VoicerPortOptions const& options = w.request.options;
    detail::RegisterWalkInput input;
    input.set = w.set;
    input.bases = first.bases();
    input.floor = first.floor();
    input.ceiling = first.ceiling();
    input.minSpan = options.minSpan;
    input.maxSpan = options.maxSpan;
    input.smallest = options.allowDoubling ? w.smallest : w.setSize;
    input.largest = options.allowDoubling ? w.largest : w.setSize;
    input.allowDoubling = options.allowDoubling;
    input.bassFixed = w.request.bassFixed;
    input.bassPc = pitchClassOfSemitones(w.request.firstPitchClass);
    input.requiredBassMask = w.request.requiredBassMask;
    return input;
}

// The window walked in register order into the request's sink, under its bound: how many voicings
// it passed, or nullopt (the sink restarted) when the walk ran out of steps or passed nothing.
std::optional<std::size_t> walkInRegisterOrder(WindowWork const& w, Enumeration& first) {
    CandidateSink* const sink = w.request.sink;
    detail::RegisterWalkInput const input = registerInput(w, first);
    sink->restart(EnumerationOrder(w.set, w.request.bassFixed, w.request.firstPitchClass));
    detail::PlacementBudget budget;
    budget.stepsLeft = t_stepLimit;
    std::size_t passed = 0;
    bool const complete = detail::walkRegisterOrder(input, *sink->placementBound(), budget,
                                                    [&](std::vector<int> const& voicing) {
                                                        ++passed;
                                                        sink->accept(voicing);
                                                        return true;
                                                    });
    if (!complete || passed == 0) {
        sink->restart(std::nullopt);
        return std::nullopt;
    }
    return passed;
}

// Whether the whole enumeration stays well within the step budget, by a generous count of the
// steps it can take: then the budget cannot run out, and placements may cut off branches that
// complete nothing.
bool fitsStepBudget(WindowWork const& w, Enumeration& run) {
    VoicerPortOptions const& options = w.request.options;
    auto const basesCount = static_cast<std::int64_t>(run.bases().size());
    double const basses = w.request.bassFixed ? static_cast<double>(basesCount) : 1.0;
    std::int64_t const fixedNote = w.request.bassFixed ? 1 : 0;
    double steps = 0.0;
    if (!options.allowDoubling) {
        steps = basses * placementStepCeiling(w.setSize - fixedNote, basesCount);
    } else {
        for (std::int64_t n = w.smallest; n <= w.largest; ++n) {
            std::int64_t const r = n - w.setSize;
            steps += binomial(w.setSize + r, r) +
                     binomial(w.setSize + r - 1, r) * basses * placementStepCeiling(n - fixedNote, basesCount);
        }
    }
    return steps < static_cast<double>(t_stepLimit) / 2;
}

// Every list of the set (one per doubling) placed with a free bass.
void placeOverFreeBass(WindowWork const& w, Enumeration& run, MultisetWalker& walker) {
    std::uint16_t const requiredBassMask = w.request.requiredBassMask;
    if (!w.request.options.allowDoubling) {
        run.placeFree(w.set, requiredBassMask);
        return;
    }
    for (std::int64_t n = w.smallest; n <= w.largest && !run.stopped(); ++n) {
        walker.walk(w.set, static_cast<std::size_t>(n - w.setSize), [&](std::vector<int> const& list) {
            run.placeFree(list, requiredBassMask);
            return !run.stopped();
        });
    }
}

// Every list of the upper classes placed over every note of the fixed bass.
void placeOverFixedBass(WindowWork const& w, Enumeration& run, MultisetWalker& walker, EnumerationBuffers& buffers) {
    std::vector<int> const& set = w.set;
    int const firstPitchClass = w.request.firstPitchClass;
    bool const allowDoubling = w.request.options.allowDoubling;
    std::vector<int>& upper = buffers.upper;
    upper.assign(set.begin(), set.end());
    upper.erase(std::find(upper.begin(), upper.end(), firstPitchClass));
    std::vector<std::int64_t>& basses = buffers.basses;
    run.bassNotes(firstPitchClass, basses);
    std::vector<std::uint16_t>& reachable = buffers.reachable;
    reachable.clear();
    for (std::int64_t bass : basses) reachable.push_back(run.classesAboveBass(bass));
    // One bass per grid octave at most: the bits of every window fit here (made on first use).
    BitsAbove bits[kBitBasses];
    bool made[kBitBasses] = {};
    bool const bitWalk = run.bitWalk() && basses.size() <= kBitBasses;
    // Many lists (doublings) repay counting each bass's room once: placements sure to find
    // nothing are then skipped. An uncounted walk without a bound spends nothing past the
    // setup on a placement that finds nothing, so skipping one changes nothing else. (Sets
    // of more than 12 classes, only possible off 0-11, are left as they are.)
    bool const skipHopeless = w.cutOffs && allowDoubling && w.largest > w.setSize && set.size() <= 12;
    // Every entry read is written first: the rooms only grow, unset.
    std::vector<RoomAbove>& rooms = buffers.rooms;
    if (skipHopeless) {
        std::uint8_t notes[12] = {};  // per index of the set: the most any window above a bass holds
        if (rooms.size() < basses.size()) rooms.resize(basses.size());
        for (std::size_t b = 0; b < basses.size(); ++b) run.roomAbove(basses[b], rooms[b], notes);
        // A class doubled past what the window above every bass holds (the upper classes
        // already take one note) leaves every placement of the list sure to find nothing:
        // the walk need not make those lists, unless a bound may come to cut placements.
        // Only lists with two doublings or more are many enough to repay the limit.
        if (!run.mayStream() && w.largest - w.setSize >= 2) {
            std::int64_t most[12];
            for (std::size_t i = 0; i < set.size(); ++i) {
                int const pc = set[i];
                most[i] = pc < 0 || pc >= 12 ? std::numeric_limits<std::int64_t>::max()
                          : pc == firstPitchClass ? notes[i]
                                                  : notes[i] - 1;
            }
            walker.limit(most);
        }
    }
    // kHopeless: placements sure to find nothing are skipped (see skipHopeless).
    auto placeOverEveryBass = [&]<bool kHopeless>(std::vector<int> const& list) {
        // Classes outside 0-11 are never ruled out here.
        std::uint16_t needed = 0;
        std::uint8_t repeats[12] = {};
        bool offClasses = false;
        for (int pc : list) {
            if (pc >= 0 && pc < 12) {
                needed |= static_cast<std::uint16_t>(1u << pc);
                if constexpr (kHopeless) ++repeats[pc];
            } else {
                offClasses = true;
            }
        }
        for (std::size_t b = 0; b < basses.size(); ++b) {
            if (run.stopped()) return false;
            if (!list.empty() && (needed & ~reachable[b]) != 0) {
                run.skipPlacement(list);
                continue;
            }
            if constexpr (kHopeless) {
                if (!list.empty() && !run.bounded() &&
                    run.holdsNothing(rooms[b], needed, repeats, offClasses, basses[b])) {
                    run.skipPlacement(list);
                    continue;
                }
            }
            BitsAbove const* walked = nullptr;
            if (bitWalk) {
                if (!made[b]) run.bitsAbove(basses[b], bits[b]);
                made[b] = true;
                if (bits[b].fits) walked = &bits[b];
            }
            run.placeAboveBass(list, basses[b], walked);
        }
        return !run.stopped();
    };
    auto placeDoubled = [&]<bool kHopeless>() {
        for (std::int64_t n = w.smallest; n <= w.largest && !run.stopped(); ++n) {
            walker.walk(upper, static_cast<std::size_t>(n - w.setSize), [&](std::vector<int> const& list) {
                return placeOverEveryBass.template operator()<kHopeless>(list);
            });
        }
    };
    if (!allowDoubling) {
        placeOverEveryBass.template operator()<false>(upper);
    } else if (skipHopeless) {
        placeDoubled.template operator()<true>();
    } else {
        placeDoubled.template operator()<false>();
    }
}

void enumerateInto(WindowWork const& w, Enumeration& run, MultisetWalker& walker, EnumerationBuffers& buffers) {
    if (w.request.bassFixed) {
        placeOverFixedBass(w, run, walker, buffers);
    } else {
        placeOverFreeBass(w, run, walker);
    }
}

}  // namespace

namespace detail {

EnumerationResult enumerateVoicings(EnumerationRequest const& request) {
    VoicerPortOptions const& options = request.options;
    bool const probeOnly = request.probeOnly;
    CandidateSink* const sink = request.sink;
    VoicerPortCandidateKey key{request.pitchClasses,  request.requiredBassMask, options.lowestOctave,
                               options.highestOctave, request.ceiling,          request.floor,
                               options.minSpan,       options.maxSpan,          options.allowBassChanges,
                               options.allowDoubling, request.minNotes,         request.maxNotes};
    if (SharedCandidateList const* cached = request.caches.candidates.get(key)) {
        return {*cached, (*cached)->size(), true, false};
    }
    WindowWork w{.request = request, .set = checkedSet(request)};
    w.setSize = static_cast<std::int64_t>(w.set.size());
    // No voicing is both wider than minSpan and narrower than maxSpan: nothing to search.
    if (options.minSpan > options.maxSpan) return {emptyCandidateList(), 0, false, false};

    // A sink with a bound gets a long answer walked in register order, where the bound cuts far
    // more; should that walk run out of steps, the enumeration runs again as it always did.
    bool const handOver = sink && !probeOnly && sink->placementBound() != nullptr;
    EnumerationBuffers& buffers = threadScratch().buffers;
    Enumeration run(w.set, options, request.floor, request.ceiling, probeOnly, probeOnly ? nullptr : sink,
                    handOver ? kVoicerPortHandOverLimit
                    : sink && !probeOnly ? kVoicerPortStoredListLimit : static_cast<std::size_t>(-1),
                    buffers, handOver);
    w.smallest = std::max<std::int64_t>(request.minNotes, w.setSize);
    w.largest = run.sizeLimit(request.maxNotes);
    w.cutOffs = fitsStepBudget(w, run);
    threadScratch().placer.allowCutOffs(w.cutOffs);
    run.allowBitWalk(w.cutOffs);
    if (!run.keepsWhole()) buffers.kept.reserve(kRetainedNoteCapacity, kRetainedResultCapacity);
    MultisetWalker walker(w.set, run.room(), run.budget(), buffers);

    // A hand-over run that cannot run out of steps stores its first voicings only to drop them once
    // past the limit: for rich chords, counting the voicings first tells when that will happen.
    bool surelyLong = false;
    if (handOver && w.cutOffs && w.setSize >= kCountedPitchClasses) {
        auto const voicings = detail::countRegisterVoicings(registerInput(w, run), kVoicerPortHandOverLimit + 1);
        surelyLong = voicings && *voicings > kVoicerPortHandOverLimit;
    }
    if (!surelyLong) enumerateInto(w, run, walker, buffers);
    if (surelyLong || run.abandoned()) {
        if (auto const handed = walkInRegisterOrder(w, run)) return {emptyCandidateList(), *handed, false, true};
        // Rare: fresh buffers keep the first run's (still referenced) ones out of the way.
        EnumerationBuffers fresh;
        Enumeration again(w.set, options, request.floor, request.ceiling, false, sink, kVoicerPortStoredListLimit, fresh);
        threadScratch().placer.allowCutOffs(w.cutOffs);
        again.allowBitWalk(w.cutOffs);
        MultisetWalker againWalker(w.set, again.room(), again.budget(), fresh);
        enumerateInto(w, again, againWalker, fresh);
        std::size_t const count = again.count();
        bool const pruned = again.pruned();
        return {again.takeList(), count, false, pruned};
    }

    std::size_t const count = run.count();
    bool const pruned = run.pruned();
    auto list = run.takeList();
    if (!probeOnly && run.stored() && !list->empty() && request.caches.candidates.capacity() != 0) {
        request.caches.candidates.put(std::move(key), list);
    }
    return {std::move(list), count, false, pruned};
}

SharedCandidateList emptyCandidateList() { return std::make_shared<std::vector<CandidateVoicing> const>(); }

PlacementStepLimitScope::PlacementStepLimitScope(std::uint64_t steps) : m_previous(t_stepLimit) {
    t_stepLimit = steps;
}

PlacementStepLimitScope::~PlacementStepLimitScope() { t_stepLimit = m_previous; }

}  // namespace detail

}  // namespace tonquill
