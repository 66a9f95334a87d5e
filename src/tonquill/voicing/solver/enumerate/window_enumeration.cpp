#include "tonquill/voicing/solver/enumerate/window_enumeration_detail.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/solver/enumerate/enumeration_scratch_detail.hpp"
#include "tonquill/voicing/solver/enumerate/register_walk.hpp"
#include "tonquill/voicing/solver/enumerate/set_placement_detail.hpp"
#include "tonquill/voicing/solver/enumerate/step_limit_detail.hpp"
#include "tonquill/voicing/solver/enumerate/window_run_detail.hpp"

namespace tonquill {

namespace {

using detail::CheckedRequest;
using detail::EnumerationBuffers;
using detail::MultisetWalker;
using detail::WindowRun;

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

// How many voicings a run keeps in its list: a hand-over run no more than the hand-over limit (past
// it the run is abandoned), a run that streams to a sink no more than the stored-list limit (past
// it every voicing goes to the sink), and any other (a probe, or a call without a sink) every one.
std::size_t runStoreLimit(CandidateSink const* sink, bool probeOnly, bool handOver) {
    if (handOver) return kVoicerPortHandOverLimit;
    if (sink && !probeOnly) return kVoicerPortStoredListLimit;
    return std::numeric_limits<std::size_t>::max();
}

// The register walk's input: the checked request over the grid and window of its first run.
detail::RegisterWalkInput registerInput(CheckedRequest const& checked, WindowRun const& run) {
    detail::EnumerationRequest const& request = checked.request;
    VoicerPortOptions const& options = request.options;
    detail::RegisterWalkInput input;
    input.set = checked.set;
    input.bases = run.bases();
    input.floor = run.floor();
    input.ceiling = run.ceiling();
    input.minSpan = options.minSpan;
    input.maxSpan = options.maxSpan;
    input.smallest = options.allowDoubling ? checked.smallest : checked.setSize;
    input.largest = options.allowDoubling ? checked.largest : checked.setSize;
    input.allowDoubling = options.allowDoubling;
    input.bassFixed = request.bassFixed;
    input.bassPc = pitchClassOfSemitones(request.firstPitchClass);
    input.requiredBassMask = request.requiredBassMask;
    return input;
}

// The window walked in register order into the request's sink, under its bound: how many voicings
// it passed, or nullopt (the sink restarted) when the walk ran out of steps or passed nothing.
std::optional<std::size_t> walkInRegisterOrder(CheckedRequest const& checked, WindowRun const& run,
                                               CandidateSink* sink) {
    detail::RegisterWalkInput const input = registerInput(checked, run);
    sink->restart(EnumerationOrder(checked.set, checked.request.bassFixed, checked.request.firstPitchClass));
    detail::PlacementBudget budget;
    budget.stepsLeft = detail::placementStepLimit();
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
    CheckedRequest checked{.request = request, .set = checkedSet(request)};
    checked.setSize = static_cast<std::int64_t>(checked.set.size());
    // No voicing is both wider than minSpan and narrower than maxSpan: nothing to search.
    if (options.minSpan > options.maxSpan) return {emptyCandidateList(), 0, false, false};

    // A sink with a bound gets a long answer walked in register order, where the bound cuts far
    // more; should that walk run out of steps, the enumeration runs again as it always did.
    bool const handOver = sink && !probeOnly && sink->placementBound() != nullptr;
    EnumerationBuffers& buffers = threadEnumerationScratch().buffers;
    WindowRun run(checked, probeOnly, probeOnly ? nullptr : sink, runStoreLimit(sink, probeOnly, handOver), buffers,
                  handOver);
    checked.smallest = std::max<std::int64_t>(request.minNotes, checked.setSize);
    checked.largest = run.sizeLimit(request.maxNotes);
    checked.cutOffs = fitsStepBudget(checked, run);
    MultisetWalker walker = readyToPlace(checked, run, buffers);
    if (!run.keepsWhole()) buffers.kept.reserve(kRetainedNoteCapacity, kRetainedResultCapacity);

    // A hand-over run that cannot run out of steps stores its first voicings only to drop them once
    // past the limit: for rich chords, counting the voicings first tells when that will happen.
    bool surelyLong = false;
    if (handOver && checked.cutOffs && checked.setSize >= kCountedPitchClasses) {
        auto const voicings =
            detail::countRegisterVoicings(registerInput(checked, run), kVoicerPortHandOverLimit + 1);
        surelyLong = voicings && *voicings > kVoicerPortHandOverLimit;
    }
    if (!surelyLong) placeSet(checked, run, walker, buffers);
    if (surelyLong || run.abandoned()) {
        if (auto const handed = walkInRegisterOrder(checked, run, sink)) {
            return {emptyCandidateList(), *handed, false, true};
        }
        // Rare: fresh buffers keep the first run's (still referenced) ones out of the way.
        EnumerationBuffers fresh;
        WindowRun rerun(checked, false, sink, runStoreLimit(sink, false, false), fresh);
        MultisetWalker rerunWalker = readyToPlace(checked, rerun, fresh);
        placeSet(checked, rerun, rerunWalker, fresh);
        std::size_t const count = rerun.count();
        bool const pruned = rerun.pruned();
        return {rerun.takeList(), count, false, pruned};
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

}  // namespace detail

}  // namespace tonquill
