// The body of StepScan (step_scan.hpp), for the files that run scans: its scans are hot and are
// compiled where they are called. Not installed.
#pragma once

#include <cassert>
#include <cmath>
#include <memory>
#include <optional>

#include "tonquill/voicing/solver/search/step_scan.hpp"
#include "tonquill/voicing/solver/vector/compiler.hpp"

namespace tonquill::detail {

inline StepScan::StepScan(VoiceLeadScorer& scorer, StepInput const& in, PredecessorOrder* order,
                          OuterCeilingRows* groups)
    : m_state(order ? &m_ownState.emplace() : &sharedScanState()),
      m_swept(&sharedScanState()),
      m_outer(scorer, in.previousOutlines, in.currentOutlines, in.bassRules,
              groups && groups->sharing != OuterCeilingRows::Sharing::OwnEach ? *groups : m_state->groups),
      m_scorer(scorer),
      m_in(in),
      m_order(order) {
    std::size_t const n = in.previous.size();
    if (n > kVoicerPortMaxPredecessors) {
        // The best 160 predecessors, best first; the scan stops once even the most favourable
        // transition could not beat the score already found.
        m_mode = Mode::Pruned;
        m_total = kVoicerPortMaxPredecessors;
        if (!order) m_predecessors = bestIndexes(in.previousScores, kVoicerPortMaxPredecessors);
    } else if (!std::isfinite(in.exactBound)) {
        // Reads every predecessor by index: only a fully worked-out row can be read so.
        if (order) throw LazySearchFallback{};
        m_mode = Mode::Every;
        m_total = n;
    } else {
        // Every predecessor counts and ties go to the lowest index. Scanning best first with a
        // proven bound gives exactly that answer while skipping predecessors that cannot reach
        // it. The margin covers rounding in the transition sum.
        m_mode = Mode::BestFirst;
        m_bound = in.exactBound * (1.0 + 1e-9);
        m_total = n;
        if (!order) m_predecessors = bestIndexes(in.previousScores, n);
    }
    // Above every ceiling's transition part: that part is at most the proven transition bound
    // (the positive terms) plus a margin of 1e-9 relative, far inside this room.
    if (std::isfinite(in.exactBound)) m_transitionCap = in.exactBound * (1.0 + 1e-6) + 1e-6;
    // Small steps gain nothing from it.
    if (scorer.hasCeiling() && n >= kGroupedPredecessors) {
        if (groups && groups->sharing == OuterCeilingRows::Sharing::Whole) {
            m_outer.adopt();
        } else {
            m_outer.group();
            if (groups && groups->sharing == OuterCeilingRows::Sharing::Fresh) {
                groups->sharing = m_outer.keepsColumns() ? OuterCeilingRows::Sharing::Whole
                                                         : OuterCeilingRows::Sharing::OwnEach;
            }
        }
    }
    if (order) {
        // Grown a place at a time these would allocate several times per step; few scans read far.
        constexpr std::size_t kReadReserve = 32;
        m_predecessors.reserve(std::min(m_total, kReadReserve));
        m_placeValues.reserve(std::min(m_total, kReadReserve));
    }
    if (order && m_mode == Mode::BestFirst) {
        order->allowBounds();
        m_bounds = true;
    }
    chooseKeyedScan();
    // Only the keyed scan reads its predecessors a block at a time.
    if (order && !m_keyed && m_mode != Mode::Every) reach(m_total);
}

inline std::pair<double, std::int32_t> StepScan::settle(std::size_t j, double u) {
    if (keyedFor(j, u)) return settleKeyed(j, u);
    reach(m_total);  // the scans below read every predecessor they may take
    switch (m_mode) {
        case Mode::Pruned:
            return relax<Mode::Pruned>(j, u);
        case Mode::Every:
            return relax<Mode::Every>(j, u);
        case Mode::BestFirst:
            return m_bounds ? relax<Mode::BestFirst, false, true>(j, u) : relax<Mode::BestFirst>(j, u);
    }
    return {kNegativeInfinity, -1};
}

inline std::optional<std::pair<double, std::int32_t>> StepScan::settleNear(std::size_t j, double uCeiling,
                                                                           std::vector<PricedPair>& near) {
    if (!std::isfinite(uCeiling)) return std::nullopt;
    near.clear();
    std::pair<double, std::int32_t> result;
    if (keyedFor(j, uCeiling)) {
        result = settleKeyed<true>(j, uCeiling, &near);
    } else if (m_mode == Mode::BestFirst) {
        reach(m_total);
        result = m_bounds ? relax<Mode::BestFirst, true, true>(j, uCeiling, &near)
                          : relax<Mode::BestFirst, true>(j, uCeiling, &near);
    } else {
        return std::nullopt;
    }
    // Only the pairs within reach of the best, in the order they were priced.
    double const best = result.first;
    std::erase_if(near, [&](PricedPair const& pair) {
        double const path = uCeiling + m_in.previousScores[static_cast<std::size_t>(pair.predecessor)];
        return !nearBest(path + pair.transition, best, path, pair.transition);
    });
    return result;
}

inline std::pair<double, std::int32_t> StepScan::settleFromNear(double u, std::span<PricedPair const> near) const {
    double best = kNegativeInfinity;
    std::int32_t back = -1;
    auto const& rank = m_state->scanRank;
    for (PricedPair const& pair : near) {
        auto const p = static_cast<std::size_t>(pair.predecessor);
        double const total = (u + m_in.previousScores[p]) + pair.transition;
        // Ties: the first in scan order (the keyed scan's rank), or the lowest index best first.
        bool const first = back >= 0 && (m_keyed ? rank[p] < rank[static_cast<std::size_t>(back)] : pair.predecessor < back);
        if (total > best || (total == best && first)) {
            best = total;
            back = pair.predecessor;
        }
    }
    return {best, back};
}

inline double StepScan::ceiling(std::size_t j, double uCeiling, bool everyNote) {
    if (!m_scorer.hasCeiling()) return std::numeric_limits<double>::infinity();
    double highest = kNegativeInfinity;
    // of(p, j) read from j's column directly when grouped: the same values.
    double const* const into = !everyNote && m_outer.grouped() ? m_outer.into(j) : nullptr;
    // With every note, the groups' outer-note ceilings and bases when grouped: a pair's own values.
    double const* const outer = everyNote && m_outer.grouped() ? m_outer.into(j) : nullptr;
    std::uint32_t const* const groupOf = into || outer ? m_outer.groupOf() : nullptr;
    TransitionCeiling const* const bases = outer ? &m_outer.basesInto(j)(0) : nullptr;
    auto const take = [&](std::size_t p) {
        double total = 0.0;
        double const path = uCeiling + m_in.previousScores[p];
        if (everyNote) {
            auto const& from = m_in.previousOutlines[p];
            auto const& to = m_in.currentOutlines[j];
            // The every-note ceiling is never above the outer-note one (its floor is at least the
            // outer notes' floor): a pair whose outer-note ceiling cannot raise the highest is passed
            // before anything else is worked out.
            TransitionCeiling base;
            if (outer) {
                if (path + outer[groupOf[p]] <= highest) return true;
                base = bases[groupOf[p]];
            }
            std::int64_t const quick = VoiceLeadScorer::quickAlignmentFloor(from, to);
            if (!outer) {
                base = m_scorer.ceilingBase(from, to, m_in.bassRules);
                if (m_scorer.ceilingTotal(base, quick, path) <= highest) return true;
            }
            std::int64_t const floor = VoiceLeadScorer::fullAlignmentFloor(m_in.previous[p], m_in.current[j], quick);
            total = m_scorer.ceilingTotal(base, floor, path);
        } else {
            total = path + (into ? into[groupOf[p]] : m_outer.of(p, j));
        }
        if (std::isnan(total) || total > highest) highest = total;
        return !std::isnan(highest);
    };
    if (m_mode == Mode::Every) {
        for (std::size_t p = 0; p < m_in.previous.size(); ++p) {
            if (!take(p)) break;
        }
    } else {
        // A pruned scan looks at some of these predecessors only, which can lower its result.
        // They come best first, so once even the largest transition ceiling cannot lift a path
        // above the highest total, no later one can; nor once the largest outer-note ceiling
        // into j cannot, which bounds every total taken here.
        double const cap =
            m_order && m_outer.grouped() ? std::min(m_transitionCap, m_outer.largestInto(j)) : m_transitionCap;
        if (into) {
            // take() over the places read so far in one tight loop; a place not read yet one at a time.
            double const* const scores = m_in.previousScores.data();
            for (std::size_t k = 0; k < m_total;) {
                if (k >= m_predecessors.size()) {
                    if (unread(k) && (uCeiling + m_order->ceilingOfRest()) + cap <= highest) break;
                    reach(k + 1);
                }
                std::size_t const read = std::min(m_predecessors.size(), m_total);
                std::int32_t const* const predecessors = m_predecessors.data();
                double const* const values = m_order ? m_placeValues.data() : nullptr;
                for (; k < read; ++k) {
                    auto const p = static_cast<std::size_t>(predecessors[k]);
                    if ((uCeiling + (values ? values[k] : scores[p])) + cap <= highest) return highest;
                    double const total = (uCeiling + scores[p]) + into[groupOf[p]];
                    if (std::isnan(total) || total > highest) highest = total;
                    if (std::isnan(highest)) return highest;
                }
            }
            return highest;
        }
        for (std::size_t k = 0; k < m_total; ++k) {
            // An entry not read yet stops the loop by the ceiling of the rest, settling nothing.
            if (unread(k) && (uCeiling + m_order->ceilingOfRest()) + cap <= highest) break;
            reach(k + 1);
            std::int32_t const p = m_predecessors[k];
            if ((uCeiling + placeValue(k)) + cap <= highest) break;
            if (!take(static_cast<std::size_t>(p))) break;
        }
    }
    return highest;
}

inline std::pair<double, double> StepScan::roughCeilingParts() {
    reach(1);
    return {m_in.previousScores[static_cast<std::size_t>(m_predecessors[0])], m_transitionCap};
}

inline void StepScan::settleOrder(std::vector<std::uint32_t>& order) const {
    std::size_t const m = m_in.current.size();
    order.resize(m);
    if (!m_outer.grouped()) {
        std::iota(order.begin(), order.end(), 0u);
        return;
    }
    // A counting sort by candidate group: stable, so index order within a group.
    std::uint32_t const* const groupOf = m_outer.candidateGroupOf();
    thread_local std::vector<std::uint32_t> start;
    start.assign(m_outer.candidateGroups() + 1, 0);
    for (std::size_t j = 0; j < m; ++j) ++start[groupOf[j] + 1];
    for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    for (std::size_t j = 0; j < m; ++j) order[start[groupOf[j]]++] = static_cast<std::uint32_t>(j);
}

inline void StepScan::chooseKeyedScan() {
    if (!m_outer.grouped() || !std::isfinite(m_in.exactBound) || m_mode == Mode::Every) return;
    // A pruned scan stops on its own bound; it must never stop short of the proven one.
    if (m_mode == Mode::Pruned && !(m_in.pruningBound >= m_transitionCap)) return;
    if (!m_order) {
        for (std::int32_t p : m_predecessors) {
            if (!std::isfinite(m_in.previousScores[static_cast<std::size_t>(p)])) return;
        }
    }
    for (auto const& outline : m_in.previousOutlines) {
        if (!fitsBlock(outline)) return;
    }
    m_state->scanRank.resize(m_in.previous.size());
    m_state->blocks.clear();
    m_keyed = true;
    m_ranked = 0;
    rankUpTo(m_predecessors.size());
}

inline void StepScan::rankUpTo(std::size_t count) {
    auto& rank = m_state->scanRank;
    for (; m_ranked < count; ++m_ranked) {
        auto const p = static_cast<std::size_t>(m_predecessors[m_ranked]);
        rank[p] = m_mode == Mode::Pruned ? static_cast<std::uint32_t>(m_ranked) : static_cast<std::uint32_t>(p);
    }
}

inline void StepScan::reach(std::size_t count) {
    if (!m_order || m_predecessors.size() >= count) return;
    while (m_predecessors.size() < count) {
        std::size_t const k = m_predecessors.size();
        m_predecessors.push_back(m_order->at(k));
        m_placeValues.push_back(m_order->valueAt(k));
    }
    if (m_keyed) rankUpTo(m_predecessors.size());
}

template <StepScan::Mode kMode, bool kReportNear, bool kBounded>
inline std::pair<double, std::int32_t> StepScan::relax(std::size_t j, double u, std::vector<PricedPair>* near) {
    static_assert(!kBounded || kMode == Mode::BestFirst);
    double best = kNegativeInfinity;
    std::int32_t back = -1;
    for (std::size_t k = 0; k < m_total; ++k) {
        std::size_t const p = kMode == Mode::Every ? k : static_cast<std::size_t>(m_predecessors[k]);
        double const s = kBounded ? m_placeValues[k] : m_in.previousScores[p];
        if constexpr (kMode == Mode::Pruned) {
            if (m_in.pruningBound + u + s <= best) break;
        } else if constexpr (kMode == Mode::BestFirst) {
            if ((u + s) + m_bound < best) break;
        }
        double path = u + s;
        if constexpr (kBounded) {
            // A ceiling of the path rules a pair out as well as the path does.
            if (m_outer.below(p, j, u + m_in.previousScores[p], best)) continue;
            path = u + exactScore(static_cast<std::int32_t>(p));
        }
        if (m_outer.below(p, j, path, best)) continue;
        auto const transition = transitionThrough(m_scorer, m_in, p, j, path, best, m_outer.shared(p, j));
        if (!transition) continue;
        double const total = path + *transition;
        auto const index = static_cast<std::int32_t>(p);
        if constexpr (kReportNear) {
            if (nearBest(total, best, path, *transition)) near->push_back({index, *transition});
        }
        if (total > best || (kMode == Mode::BestFirst && total == best && back >= 0 && index < back)) {
            best = total;
            back = index;
        }
    }
    return {best, back};
}

inline bool StepScan::keyedFor(std::size_t j, double u) const {
    return m_keyed && std::isfinite(u) && fitsBlock(m_in.currentOutlines[j]);
}

inline DistanceBlock const& StepScan::block(std::size_t b, std::size_t needed) {
    constexpr std::size_t kLanes = DistanceBlock::kLanes;
    auto& blocks = m_state->blocks;
    if (b < blocks.size() && b * kLanes + blocks[b].lanes > needed) return blocks[b].block;
    return remadeBlock(b, needed);
}

// One pair of a keyed scan priced exactly: its transition from the memo or from its own matrix in
// the swept block (which gives the features the distance leaves open), on the predecessor's exact
// path. Returns its total, or -infinity when a ceiling of the path already rules it out.
template <bool kReportNear>
TONQUILL_ALWAYS_INLINE inline double StepScan::priceKeyed(KeyedCandidate& c, std::int32_t p, double path,
                                                          std::size_t lane, std::int64_t distance) {
    auto const from = static_cast<std::size_t>(p);
    double transition = 0.0;
    std::optional<TransitionTable::Known> known;
    if (m_in.memo) known = m_in.memo->find(from, c.j);
    if (known && known->exact) {
        transition = known->value;
    } else {
        if (c.swept.sweeps != c.sweep) c.sweep = sweepAgain(*c.sweptBlock, c.to, c.swept);
        m_scorer.adoptAlignment(m_in.previous[from], c.to, c.cells + lane,
                                DistanceBlock::kCellColumns * DistanceBlock::kLanes, DistanceBlock::kLanes, distance);
        transition = m_scorer.transitionOfMeasured(m_in.previous[from], c.to, m_in.previousOutlines[from],
                                                   m_in.currentOutlines[c.j], m_in.bassRules);
        if (m_in.memo) {
            m_in.memo->store(from, c.j, transition, true, m_in.memoOwner->bytes(), TransitionMemo::kByteBudget);
        }
    }
    if (m_bounds) {
        // Opened on a ceiling of its path: a pair that ceiling keeps below the best by far more
        // than rounding is out whatever its exact path, which is then not worked out. Otherwise
        // the pair is priced on the exact path, worked out only now: working it out may price
        // other pairs, so it waits until this pair's alignment has been read.
        double const margin = 1e-9 * (1.0 + std::fabs(c.best) + std::fabs(path) + std::fabs(transition));
        if (path + transition < c.best - margin) return kNegativeInfinity;
        path = c.u + exactScore(p);
    }
    double const total = path + transition;
    // Below the best by more than rounding, the pair cannot win under another unary score.
    if constexpr (kReportNear) {
        if (nearBest(total, c.best, path, transition)) c.near->push_back({p, transition});
    }
    auto const& rank = m_state->scanRank;
    if (total > c.best || (total == c.best && c.back >= 0 && rank[from] < rank[static_cast<std::size_t>(c.back)])) {
        c.best = total;
        c.back = p;
    }
    return total;
}

// A block's open pairs swept for their exact distances, then priced most promising first by their
// exact-distance ceilings; a pair whose ceiling no longer reaches the best cannot change it.
template <bool kReportNear>
TONQUILL_ALWAYS_INLINE inline void StepScan::priceOpenPairs(KeyedCandidate& c, OpenPairs const& open,
                                                            std::size_t start) {
    constexpr std::size_t kLanes = DistanceBlock::kLanes;
    std::size_t const opened = open.count;
    alignas(32) std::int16_t distance[kLanes];
    c.sweptBlock = &block(start / kLanes, start + open.lane[opened - 1]);
    c.sweptBlock->distancesTo(c.to, distance, c.cells);
    c.sweep = ++c.swept.sweeps;
    std::int32_t openDistance[kLanes];
    // Mostly every lane of the block is open: lane o is then open pair o.
    if (open.lane[opened - 1] + 1u == opened) {
        for (std::size_t o = 0; o < opened; ++o) openDistance[o] = distance[o];
    } else {
        for (std::size_t o = 0; o < opened; ++o) openDistance[o] = distance[open.lane[o]];
    }
    double key[kLanes];
    m_scorer.ceilingTotals(opened, open.baseValue, open.baseMagnitude, openDistance, open.path, key);
    // Mostly one pair is priced and the rest fall below it, which the largest ceiling of the
    // others (`second`) shows at once; otherwise each is picked from the rest. (A NaN ceiling
    // comes only with a NaN transition, which never changes the best: it is left out.)
    auto const& rank = m_state->scanRank;
    auto const predecessor = [&](std::size_t o) {
        return static_cast<std::size_t>(m_predecessors[start + open.lane[o]]);
    };
    auto const ahead = [&](std::size_t x, std::size_t y) {
        return key[x] > key[y] || (key[x] == key[y] && rank[predecessor(x)] < rank[predecessor(y)]);
    };
    auto const priceOpen = [&](std::size_t o) {
        [[maybe_unused]] double const total = priceKeyed<kReportNear>(
            c, m_predecessors[start + open.lane[o]], open.path[o], open.lane[o], distance[open.lane[o]]);
        // The ceiling a pair was picked by is never below its total.
        assert(!(total > key[o] + 1e-9 * (1.0 + std::fabs(key[o]))));
    };
    std::size_t top = opened;
    double most = kNegativeInfinity;
    double second = kNegativeInfinity;
    // Without branches (the comparisons follow no pattern); NaN keys never win either place.
    for (std::size_t o = 0; o < opened; ++o) {
        double const value = key[o];
        bool const above = value > most;
        second = above ? most : (value > second ? value : second);
        most = above ? value : most;
        top = above ? o : top;
    }
    if (top >= opened || most < c.best) return;
    // Equal ceilings go by the tie order.
    if (second == most) {
        for (std::size_t o = top + 1; o < opened; ++o) {
            if (ahead(o, top)) top = o;
        }
    }
    priceOpen(top);
    if (second < c.best) return;
    std::uint8_t left[kLanes];
    std::size_t count = 0;
    for (std::size_t o = 0; o < opened; ++o) {
        left[count] = static_cast<std::uint8_t>(o);
        count += static_cast<std::size_t>(o != top && !(key[o] < c.best));
    }
    while (count > 0) {
        std::size_t pick = 0;
        for (std::size_t k = 1; k < count; ++k) {
            if (ahead(left[k], left[pick])) pick = k;
        }
        std::size_t const o = left[pick];
        if (key[o] < c.best) break;
        priceOpen(o);
        left[pick] = left[--count];
    }
}

// GCC 12 warns on the tail of the vectorized first-block copy below, which is never reached: a block
// opens at most kLanes pairs.
TONQUILL_GCC_WARNING_OFF("-Wstringop-overflow")
template <bool kReportNear>
inline std::pair<double, std::int32_t> StepScan::settleKeyed(std::size_t j, double u, std::vector<PricedPair>* near) {
    ScanState& swept = *m_swept;
    if (!swept.cells) swept.cells = std::make_unique_for_overwrite<std::int16_t[]>(DistanceBlock::kCells);
    KeyedCandidate c{.j = j, .u = u, .to = m_in.current[j], .near = near, .swept = swept, .cells = swept.cells.get()};
    // Besides the scan's own stop, a proven one: no transition into j beats the largest outer-note
    // ceiling of any predecessor, so once path + it is below the best no later pair changes it. It
    // reads j's column of ceilings, which the scan reads anyway, and is mostly far below the scan's
    // own bound (a pruned scan's allows every transition up to 14).
    double const largest = m_outer.largestInto(j);
    // The scan's own stop, its parts read once (the calls between the tests may not change them).
    bool const pruned = m_mode == Mode::Pruned;
    double const prunedBase = m_in.pruningBound + u;
    double const bound = m_bound;
    auto const stops = [&](double s) {
        if ((u + s) + largest < c.best) return true;
        return pruned ? prunedBase + s <= c.best : (u + s) + bound < c.best;
    };
    // Whether the scan stops at place k. A place not read yet is judged first by the ceiling of
    // every score not read: when that stops it, its own score would too, and nothing is settled.
    auto const stopsAt = [&](std::size_t k) TONQUILL_LAMBDA_ALWAYS_INLINE {
        // Read already (always, in a full search): its score decides.
        if (k < m_predecessors.size()) return stops(placeValue(k));
        if (unread(k) && stops(m_order->ceilingOfRest())) return true;
        reach(k + 1);
        return stops(placeValue(k));
    };
    constexpr std::size_t kLanes = DistanceBlock::kLanes;
    double const* const scoreOf = m_in.previousScores.data();
    auto const bases = m_outer.basesInto(j);
    double const* const outerInto = m_outer.into(j);
    std::uint32_t const* const groupOf = m_outer.groupOf();
    for (std::size_t next = 0; next < m_total;) {
        if (stopsAt(next)) break;
        // The block holding place `next`; a block is taken in more than one go only when the
        // scan waits for its first priced pair (below).
        std::size_t const start = next - next % kLanes;
        std::size_t const end = std::min(start + kLanes, m_total);
        // The block's pairs whose outer-note ceiling reaches the best: `best` holds still until the
        // pricing, so the lanes are read first and the block is swept once for all of them.
        OpenPairs open;
        // Place k as open pair o.
        auto const keep = [&](std::size_t o, std::size_t k, double path, std::uint32_t group)
                              TONQUILL_LAMBDA_ALWAYS_INLINE {
            TransitionCeiling const& base = bases(group);
            open.lane[o] = static_cast<std::uint8_t>(k - start);
            open.path[o] = path;
            open.baseValue[o] = base.value;
            open.baseMagnitude[o] = base.magnitude;
        };
        auto const openAt = [&](std::size_t k) TONQUILL_LAMBDA_ALWAYS_INLINE {
            auto const p = static_cast<std::size_t>(m_predecessors[k]);
            double const path = u + scoreOf[p];
            std::uint32_t const group = groupOf[p];
            // Written in any case and counted only when open: whether a lane opens is a coin toss
            // to the branch predictor. (A block has at most kLanes places, so the slot exists.)
            keep(open.count, k, path, group);
            open.count += static_cast<std::size_t>(!(path + outerInto[group] < c.best));
        };
        // Places read already come best first, and `best` holds still here, so the stop holds from
        // some place on: when the last read place of the block does not stop the scan, none before
        // it does, and only then are the places tested one by one.
        std::size_t read = std::min(end, m_predecessors.size());
        bool stopped = false;
        if (read > next + 1 && stops(placeValue(read - 1))) {
            std::size_t k = next + 1;
            while (!stops(placeValue(k))) ++k;
            read = k;
            stopped = true;
        }
        if (c.best == kNegativeInfinity) {
            // No best yet (the first block): every lane is open, nothing being below -infinity.
            open.count = std::min(read - next, kLanes);  // (read - next is at most kLanes)
            for (std::size_t o = 0; o < open.count; ++o) {
                auto const p = static_cast<std::size_t>(m_predecessors[next + o]);
                keep(o, next + o, u + scoreOf[p], groupOf[p]);
            }
        } else {
            for (std::size_t k = next; k < read; ++k) openAt(k);
        }
        // A place not read yet may settle an entry of the previous row: one at a time. Until a
        // pair is priced nothing can stop the scan, so a first block read whole would settle up
        // to 16 predecessors: while the best is still unset, a place not read yet waits until
        // the open pairs are priced, and the best they leave may stop the scan before it.
        for (next = read; next < end && !stopped; ++next) {
            if (open.count > 0 && c.best == kNegativeInfinity && unread(next)) break;
            if (stopsAt(next)) {
                stopped = true;
            } else {
                openAt(next);
            }
        }
        if (open.count > 0) priceOpenPairs<kReportNear>(c, open, start);
        if (stopped) break;
    }
    return {c.best, c.back};
}
TONQUILL_GCC_WARNING_RESTORED

}  // namespace tonquill::detail
