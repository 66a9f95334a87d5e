#include "tonquill/voicing/solver/enumerate/window_enumeration_detail.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <utility>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/solver/base/test_hooks_detail.hpp"
#include "tonquill/voicing/solver/enumerate/enumeration_scratch_detail.hpp"
#include "tonquill/voicing/solver/enumerate/register_walk.hpp"
#include "tonquill/voicing/solver/enumerate/window_placement_detail.hpp"
#include "tonquill/voicing/solver/enumerate/window_run_detail.hpp"

namespace tonquill {

namespace {

using detail::Enumeration;
using detail::EnumerationBuffers;
using detail::MultisetWalker;
using detail::WindowWork;

thread_local std::uint64_t t_stepLimit = kVoicerPortMaxPlacementSteps;

// Chords with at least this many pitch classes have their voicings counted before a hand-over run
// (smaller ones list few voicings, and quickly).
constexpr std::int64_t kCountedPitchClasses = 6;

// The request's pitch-class set, sorted without repeats (in the thread's scratch), once the request
// is one that can be enumerated. Throws the errors of enumeratePitchClassSetVoicings.
std::vector<int> const& checkedSet(detail::EnumerationRequest const& request) {
    if (request.pitchClasses.empty()) throw std::runtime_error("empty pitch-class set not permitted");
    std::vector<int>& set = detail::threadEnumerationScratch().set;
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
    VoicerPortOptions const& options = w.options;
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
    input.bassFixed = w.bassFixed;
    input.bassPc = pitchClassOfSemitones(w.firstPitchClass);
    input.requiredBassMask = w.requiredBassMask;
    return input;
}

// The window walked in register order into the request's sink, under its bound: how many voicings
// it passed, or nullopt (the sink restarted) when the walk ran out of steps or passed nothing.
std::optional<std::size_t> walkInRegisterOrder(WindowWork const& w, Enumeration& first, CandidateSink* sink) {
    detail::RegisterWalkInput const input = registerInput(w, first);
    sink->restart(EnumerationOrder(w.set, w.bassFixed, w.firstPitchClass));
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
    WindowWork w{.set = checkedSet(request),
                 .options = options,
                 .bassFixed = request.bassFixed,
                 .firstPitchClass = request.firstPitchClass,
                 .requiredBassMask = request.requiredBassMask};
    w.setSize = static_cast<std::int64_t>(w.set.size());
    // No voicing is both wider than minSpan and narrower than maxSpan: nothing to search.
    if (options.minSpan > options.maxSpan) return {emptyCandidateList(), 0, false, false};

    // A sink with a bound gets a long answer walked in register order, where the bound cuts far
    // more; should that walk run out of steps, the enumeration runs again as it always did.
    bool const handOver = sink && !probeOnly && sink->placementBound() != nullptr;
    EnumerationBuffers& buffers = threadEnumerationScratch().buffers;
    Enumeration run(w.set, options, request.floor, request.ceiling, probeOnly, probeOnly ? nullptr : sink,
                    handOver ? kVoicerPortHandOverLimit
                    : sink && !probeOnly ? kVoicerPortStoredListLimit : static_cast<std::size_t>(-1),
                    buffers, handOver);
    w.smallest = std::max<std::int64_t>(request.minNotes, w.setSize);
    w.largest = run.sizeLimit(request.maxNotes);
    w.cutOffs = fitsStepBudget(w, run);
    MultisetWalker walker = readyToPlace(w, run, buffers);
    if (!run.keepsWhole()) buffers.kept.reserve(kRetainedNoteCapacity, kRetainedResultCapacity);

    // A hand-over run that cannot run out of steps stores its first voicings only to drop them once
    // past the limit: for rich chords, counting the voicings first tells when that will happen.
    bool surelyLong = false;
    if (handOver && w.cutOffs && w.setSize >= kCountedPitchClasses) {
        auto const voicings = detail::countRegisterVoicings(registerInput(w, run), kVoicerPortHandOverLimit + 1);
        surelyLong = voicings && *voicings > kVoicerPortHandOverLimit;
    }
    if (!surelyLong) enumerateInto(w, run, walker, buffers);
    if (surelyLong || run.abandoned()) {
        if (auto const handed = walkInRegisterOrder(w, run, sink)) return {emptyCandidateList(), *handed, false, true};
        // Rare: fresh buffers keep the first run's (still referenced) ones out of the way.
        EnumerationBuffers fresh;
        Enumeration again(w.set, options, request.floor, request.ceiling, false, sink, kVoicerPortStoredListLimit, fresh);
        MultisetWalker againWalker = readyToPlace(w, again, fresh);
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

std::uint64_t placementStepLimit() { return t_stepLimit; }

PlacementStepLimitScope::PlacementStepLimitScope(std::uint64_t steps) : m_previous(t_stepLimit) {
    t_stepLimit = steps;
}

PlacementStepLimitScope::~PlacementStepLimitScope() { t_stepLimit = m_previous; }

}  // namespace detail

}  // namespace tonquill
