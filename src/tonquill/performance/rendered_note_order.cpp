/*
 * Puts rendered note lists into a reproducible order and ties same-pitch notes across slot
 * boundaries. Sorting is a plain start sort followed by tolerance runs: each run of
 * near-simultaneous starts is reordered by pitch, and each same-pitch group inside it is ordered
 * by duration runs and then by velocity. The legato merge keeps two indexes over the list, one by
 * hit start (which never moves) and one by pitch and end (updated as notes grow). It marks
 * absorbed notes and compacts the list once at the end. The phrase renderer runs the merge before
 * the sort.
 */
#include "tonquill/performance/rendered_note_order.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <numeric>
#include <utility>

namespace tonquill {

namespace {

// Tolerance for starts, durations and boundaries; the index searches widen their ranges by twice
// this value.
constexpr double kEpsilon = 0.0001;

using NoteIter = std::vector<RenderedPerformanceNote>::iterator;

// Cuts [first, last), already sorted by `key`, into runs whose key lies within kEpsilon of the
// run's first element, and hands each run to `order`.
template <typename Key, typename Order>
void forEachToleranceRun(NoteIter first, NoteIter last, Key key, Order order) {
    // Runs are anchored at their first element, not chained: keys 0, 0.00006 and 0.00012 form the
    // runs {0, 0.00006} and {0.00012}, since 0.00012 - 0 exceeds 0.0001.
    while (first != last) {
        NoteIter end = first + 1;
        double const head = key(*first);
        while (end != last && key(*end) - head <= kEpsilon) ++end;
        order(first, end);
        first = end;
    }
}

double startOf(RenderedPerformanceNote const& note) { return note.startBeats; }
double durationOf(RenderedPerformanceNote const& note) { return note.durationBeats; }

// Within one start run, sorts by pitch and exact start, then re-sorts each same-pitch group by
// duration and orders each duration run by velocity, exact start and exact duration.
void orderSimultaneousNotes(NoteIter first, NoteIter last) {
    if (last - first < 2) return;
    std::sort(first, last, [](auto const& a, auto const& b) {
        if (a.pitch != b.pitch) return a.pitch < b.pitch;
        return a.startBeats < b.startBeats;
    });
    while (first != last) {
        NoteIter samePitch = first + 1;
        while (samePitch != last && samePitch->pitch == first->pitch) ++samePitch;
        if (samePitch - first > 1) {
            std::sort(first, samePitch, [](auto const& a, auto const& b) {
                if (a.durationBeats != b.durationBeats) return a.durationBeats < b.durationBeats;
                return a.startBeats < b.startBeats;
            });
            forEachToleranceRun(first, samePitch, durationOf, [](NoteIter runFirst, NoteIter runLast) {
                std::sort(runFirst, runLast, [](auto const& a, auto const& b) {
                    if (a.velocity != b.velocity) return a.velocity < b.velocity;
                    if (a.startBeats != b.startBeats) return a.startBeats < b.startBeats;
                    return a.durationBeats < b.durationBeats;
                });
            });
        }
        first = samePitch;
    }
}

}  // namespace

void sortRenderedNotes(std::vector<RenderedPerformanceNote>& notes) {
    // std::sort is not stable; ties among near-equal starts are settled by the run ordering that
    // follows.
    std::sort(notes.begin(), notes.end(), [](auto const& a, auto const& b) { return a.startBeats < b.startBeats; });
    forEachToleranceRun(notes.begin(), notes.end(), startOf, orderSimultaneousNotes);
}

void mergeLegatoRenderedNotes(std::vector<RenderedPerformanceNote>& notes, std::vector<double> const& boundaries) {
    std::size_t const count = notes.size();
    // With no notes, or no boundaries as in a one-slot phrase, the list is left untouched.
    if (count == 0 || boundaries.empty()) return;

    // Candidates are found by hit start, which never changes.
    std::vector<std::size_t> byHitStart;
    byHitStart.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A note with a NaN hit start is never a candidate for absorption, but it can still be a
        // predecessor.
        if (!std::isnan(notes[i].hitStartBeats)) byHitStart.push_back(i);
    }
    std::sort(byHitStart.begin(), byHitStart.end(), [&](std::size_t a, std::size_t b) {
        if (notes[a].hitStartBeats != notes[b].hitStartBeats) return notes[a].hitStartBeats < notes[b].hitStartBeats;
        // Equal hit starts keep list order, so candidates are met in emission order.
        return a < b;
    });

    // Predecessors are found by (pitch, end); an end moves when its note absorbs another.
    using EndIndex = std::multimap<std::pair<std::int32_t, double>, std::size_t>;
    EndIndex byEnd;
    std::vector<EndIndex::iterator> indexed(count, byEnd.end());
    // Replaces a note's (pitch, end) entry with its current end. A NaN end is left out of the
    // index, so such a note can never be chosen as a predecessor.
    auto const reindex = [&](std::size_t i) {
        if (indexed[i] != byEnd.end()) byEnd.erase(indexed[i]);
        indexed[i] = byEnd.end();
        double const end = notes[i].startBeats + notes[i].durationBeats;
        if (!std::isnan(end)) indexed[i] = byEnd.emplace(std::make_pair(notes[i].pitch, end), i);
    };
    for (std::size_t i = 0; i < count; ++i) reindex(i);

    // Absorbed notes are only marked, and the list is compacted after every boundary is done, so
    // the stored indices stay valid throughout the loop.
    std::vector<char> removed(count, 0);
    std::vector<std::size_t> candidates;
    for (double const boundary : boundaries) {
        // The index ranges are widened by one tolerance and each entry is then tested exactly as
        // the merge rule states it, so rounding at the range edges cannot change a result.
        candidates.clear();
        // The search window is plus or minus 2 epsilon; the exact test of at most epsilon is
        // applied to each entry in it.
        auto it = std::lower_bound(byHitStart.begin(), byHitStart.end(), boundary - 2 * kEpsilon,
                                   [&](std::size_t i, double value) { return notes[i].hitStartBeats < value; });
        for (; it != byHitStart.end() && notes[*it].hitStartBeats <= boundary + 2 * kEpsilon; ++it) {
            if (!removed[*it] && std::fabs(notes[*it].hitStartBeats - boundary) <= kEpsilon) candidates.push_back(*it);
        }
        // Candidates at one boundary are processed in list order.
        std::sort(candidates.begin(), candidates.end());

        for (std::size_t const c : candidates) {
            RenderedPerformanceNote const& note = notes[c];
            auto const lo = byEnd.lower_bound({note.pitch, boundary - 2 * kEpsilon});
            auto const hi = byEnd.upper_bound({note.pitch, boundary + 2 * kEpsilon});
            std::size_t best = count;
            for (auto entry = lo; entry != hi; ++entry) {
                std::size_t const j = entry->second;
                auto const& p = notes[j];
                if (!(p.startBeats < boundary - kEpsilon)) continue;
                if (!(std::fabs(p.startBeats + p.durationBeats - boundary) <= kEpsilon)) continue;
                // The latest-starting predecessor wins; on equal starts the lowest list index
                // wins.
                if (best == count || p.startBeats > notes[best].startBeats ||
                    (p.startBeats == notes[best].startBeats && j < best)) {
                    best = j;
                }
            }
            if (best == count) continue;
            auto& p = notes[best];
            // max keeps a predecessor that already runs longer unchanged. Example: a predecessor
            // at 1 lasting 1 beat absorbs a note at 2 lasting 1.5 beats, giving max(1, 3.5 - 1) =
            // 2.5 beats.
            p.durationBeats = std::max(p.durationBeats, note.startBeats + note.durationBeats - p.startBeats);
            // Reindexing under the new end lets a later boundary, such as 3.5, find the lengthened
            // note again, so a tie chains across several slots.
            if (best != c) reindex(best);
            if (indexed[c] != byEnd.end()) byEnd.erase(indexed[c]);
            indexed[c] = byEnd.end();
            removed[c] = 1;
        }
    }

    // Compacts the list in place and keeps the order of the notes that remain.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!removed[i]) notes[kept++] = notes[i];
    }
    notes.resize(kept);
}

}  // namespace tonquill
