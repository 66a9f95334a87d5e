/*
 * Runs one placement pass over a window and decides what happens to each voicing it finds. The
 * constructor resets the caller's buffers and the thread's placer, and counts how many notes each
 * pitch class has in the window. keep() is the one path every found voicing takes, including
 * voicings from passBits. It stores voicings up to the store limit, either flat or whole. Past
 * that limit it either abandons a hand-over run or switches to streaming to the sink. takeList()
 * then hands over only a complete, stored list.
 */
#include "tonquill/voicing/solver/enumerate/window_run_detail.hpp"

#include <algorithm>
#include <bit>
#include <iterator>
#include <memory>
#include <utility>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/solver/enumerate/octave_grid_detail.hpp"
#include "tonquill/voicing/solver/enumerate/step_limit_detail.hpp"

namespace tonquill::detail {

WindowRun::WindowRun(CheckedRequest const& checked, bool probe, CandidateSink* sink, std::size_t storeLimit,
                     EnumerationBuffers& buffers, bool handOver)
    : m_set(checked.set), m_options(checked.request.options), m_floor(checked.request.floor),
      m_ceiling(checked.request.ceiling), m_probe(probe), m_sink(sink), m_storeLimit(storeLimit),
      m_handOver(handOver), m_bases(buffers.bases), m_room(buffers.room), m_kept(buffers.kept),
      m_voicings(buffers.voicings), m_scratch(buffers.voicing), m_placer(threadEnumerationScratch().placer) {
    // The buffers and the placer carry state from earlier runs, so everything is reset before the
    // room is counted.
    gridBases(m_options, m_bases);
    m_room.clear();
    forgetKept();
    m_placer.resetPruned();
    m_placer.allowCutOffs(false);
    m_budget.stepsLeft = placementStepLimit();
    for (int pc : m_set) {
        // m_room[i] is the number of notes of set[i] between floor and ceiling. A grid with no
        // bases has no room at all. The sum of these counts caps sizeLimit().
        std::int64_t const count = m_bases.empty() ? 0 : noteCount(classNotes(m_bases, pc, {m_floor, m_ceiling}));
        m_room.push_back(count);
        m_availableNotes += count;
    }
}

void WindowRun::allowBitWalk(bool cutOffs) {
    // Cut-offs are required, every class must be in 0-11, and every base must share the first
    // base's pitch class.
    m_bitWalk = cutOffs && !m_bases.empty() &&
                std::all_of(m_set.begin(), m_set.end(), [](int pc) { return pc >= 0 && pc < 12; }) &&
                std::all_of(m_bases.begin(), m_bases.end(), [&](std::int64_t base) {
                    return pitchClassOfSemitones(base) == pitchClassOfSemitones(m_bases.front());
                });
    // Such a run keeps each voicing as its own vector from the start (the list takes them
    // over): a voicing is written once, not kept end to end and copied out again.
    m_direct = m_bitWalk;
}

bool WindowRun::passBits(std::int64_t bass, std::uint64_t notes, std::int64_t low) {
    m_scratch.clear();
    m_scratch.push_back(static_cast<int>(bass));
    // The bit loop clears the lowest set bit on each pass, so notes come out ascending. For
    // example, notes 0b101 with low 60 gives bass, 60, 62.
    for (; notes != 0; notes &= notes - 1) m_scratch.push_back(static_cast<int>(low + std::countr_zero(notes)));
    return keep(m_scratch);
}

bool WindowRun::keep(std::vector<int> const& voicing) {
    ++m_count;
    if (!m_streaming) {
        if (m_count <= m_storeLimit) {
            if (m_direct) {
                m_voicings.push_back(voicing);
            } else {
                m_kept.append(voicing);
            }
            // m_count is already at least one here, so a probe stops at its first voicing.
            return !(m_probe && m_count > 0);
        }
        // A hand-over run drops what it kept and stops, so the caller can walk in register order
        // instead.
        if (m_handOver) {
            m_abandoned = true;
            forgetKept();
            return false;
        }
        // The earlier voicings reach the sink before the current one, in the order they were
        // found.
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

SharedCandidateList WindowRun::takeList() {
    std::vector<CandidateVoicing> list;
    // An empty list is returned after streaming or pruning.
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

void WindowRun::forgetKept() {
    m_kept.clear(kRetainedNoteCapacity, kRetainedResultCapacity);
    m_voicings.clear();
    // Swapping with an empty vector gives back capacity beyond what the thread keeps between
    // calls.
    if (m_voicings.capacity() > kRetainedResultCapacity) std::vector<CandidateVoicing>().swap(m_voicings);
}

}  // namespace tonquill::detail
