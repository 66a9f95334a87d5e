// The live player must never allocate: this executable replaces the global operator new and
// counts the allocations made inside start, render and stop over a set of programs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "tonquill/performance/trigger_program_player.hpp"

// The replacements pair malloc with free on purpose; GCC cannot see that once they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

// Counting is switched on only around the measured call; the atomics let allocations from any
// thread be counted without a data race.
std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocations{0};

// Every replacement operator new comes here. The count is taken before allocating, so a failed
// request counts too; the throwing forms turn a null result into bad_alloc, and the nothrow forms
// return it as is.
void* countedAllocation(std::size_t size, std::size_t alignment) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request gets one byte, so it still yields its own pointer.
    if (size == 0) size = 1;
    // aligned_alloc needs a size that is a multiple of the alignment, so 100 bytes at 64 round up
    // to 128. Alignments up to max_align_t, and the 0 the plain forms pass, use malloc.
    void* memory = alignment > alignof(std::max_align_t)
                       ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                       : std::malloc(size);
    return memory;
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* memory = countedAllocation(size, 0)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* memory = countedAllocation(size, 0)) return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* memory = countedAllocation(size, static_cast<std::size_t>(alignment))) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* memory = countedAllocation(size, static_cast<std::size_t>(alignment))) return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::nothrow_t const&) noexcept { return countedAllocation(size, 0); }
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept { return countedAllocation(size, 0); }
// Every delete form calls free, which releases memory from both malloc and aligned_alloc.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

namespace tonquill {
namespace {

constexpr std::size_t kCapacity = 4096;

// Counts the allocations made while `call` runs.
template <typename Call>
std::size_t allocationsDuring(Call&& call) {
    // The counter is cleared before counting starts, so only allocations made inside call are
    // returned.
    g_allocations.store(0);
    g_counting.store(true);
    call();
    g_counting.store(false);
    return g_allocations.load();
}

// Builds a step of `notes` pitches two semitones apart from 48, so 16 notes reach 78, with two
// identical gesture pages whose offsets rise by 1/16 per note.
TriggerRhythmStep step(double beat, std::size_t notes, double length) {
    TriggerRhythmStep s;
    s.beat = beat;
    s.noteCount = static_cast<std::uint8_t>(notes);
    s.pageCount = 2;
    for (std::size_t i = 0; i < notes; ++i) {
        s.pitch[i] = static_cast<std::uint8_t>(48 + 2 * i);
        s.duration[i] = length;
        s.velocityScale[i] = 0.8;
    }
    for (auto& page : s.pages) {
        page.noteCount = s.noteCount;
        page.pitch = s.pitch;
        for (std::size_t i = 0; i < notes; ++i) {
            page.offsetMultiplier[i] = static_cast<double>(i) / 16.0;
            page.velocityMultiplier[i] = 1.0;
        }
    }
    return s;
}

// Steps are spread evenly over a 4-beat cycle; with no steps the row is a plain gesture row, and
// the step gate is optional.
TriggerRow row(std::size_t steps, std::size_t notes, double duration, double length, bool gate) {
    TriggerRow r;
    r.chord = 1;
    r.gateStep = gate ? 1 : 0;
    r.pageCount = 2;
    r.pages[0] = step(0.0, notes, length).pages[0];
    r.pages[1] = r.pages[0];
    r.timing.start = r.timing.mid = r.timing.end = 0.01;
    r.rhythmic = steps > 0 ? 1 : 0;
    r.stepCount = static_cast<std::uint8_t>(steps);
    r.rhythmCycleBeats = 4.0;
    r.slotDurationBeats = duration;
    for (std::size_t k = 0; k < steps; ++k) r.steps[k] = step(4.0 * static_cast<double>(k) / steps, notes, length);
    return r;
}

std::vector<int>* g_kept = nullptr;

TEST(TriggerPlayerAllocations, CounterSeesAllocations) {
    // A vector built with new allocates at least its object and its ten-int buffer, which shows
    // the counter sees allocations at all.
    EXPECT_GE(allocationsDuring([] { g_kept = new std::vector<int>(10); }), 2u);
    delete g_kept;
}

TEST(TriggerPlayerAllocations, StartRenderAndStopNeverAllocate) {
    auto program = makeEmptyTriggerProgram();
    program->enabled = true;
    program->phraseLengthBeats = 64.0;
    program->rows[0] = row(0, 16, 4.0, 4.0, false);     // gesture, held
    program->rows[1] = row(0, 16, 4.0, 4.0, true);      // gesture, step gate
    program->rows[2] = row(16, 4, 4.0, 0.2, false);     // dense 16-step rhythm
    program->rows[3] = row(16, 16, 32.0, 0.2, true);    // fills the 2048-span template
    program->rows[4] = row(16, 16, 36.0, 0.2, false);   // one cycle too many for the template
    auto player = std::make_unique<TriggerProgramPlayer>();
    std::vector<TriggerBeatEvent> events(kCapacity);
    std::size_t count = 0;

    struct Window {
        double from;
        double through;
    };
    // Two retrigger settings, two legato settings, six rows and two override values give 48
    // measured runs.
    for (bool const retrigger : {true, false}) {
        for (bool const legato : {true, false}) {
            program->retriggerOnBlock = retrigger;
            program->legato = legato;
            // Row 5 keeps its default and is not a chord row, so the refused path is measured too.
            for (std::size_t r = 0; r < 6; ++r) {
                for (int const override : {-1, 1}) {
                    int status = 0;
                    bool rendered = false;
                    std::size_t const allocations = allocationsDuring([&] {
                        player->setPageOverride(override);
                        status = player->start(*program, r, 90, 7, events.data(), events.size(), count);
                        // The windows overlap, cover the 32-beat slot, and reach past the 64-beat
                        // phrase into phrase 1.
                        for (Window const window : {Window{0, 4}, Window{3.5, 9}, Window{0, 32}, Window{100, 101}}) {
                            rendered = player->render(window.from, window.through, events.data(), events.size(), count);
                        }
                        player->render(0, 32, events.data(), 100, count);  // overflow path
                        player->stop();
                    });
                    // Refused starts and renders must not allocate either, so every combination is
                    // checked whatever status it returns.
                    EXPECT_EQ(allocations, 0u) << "row " << r << " status " << status << " rendered " << rendered;
                }
            }
        }
    }

    // The full template and a window of exactly 4,096 events.
    program->retriggerOnBlock = true;
    program->legato = false;
    player->setPageOverride(-1);
    int status = -1;
    bool rendered = false;
    std::size_t const allocations = allocationsDuring([&] {
        status = player->start(*program, 3, 100, 1, events.data(), events.size(), count);
        rendered = player->render(0, 32, events.data(), events.size(), count);
    });
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(status, kTriggerStartStarted);
    EXPECT_EQ(player->rhythmTemplateCount(), 2048u);
    EXPECT_TRUE(rendered);
    EXPECT_EQ(count, 4096u);
}

}  // namespace
}  // namespace tonquill
