// Cost of the route lookup every request passes through, and proof that it allocates nothing:
// this program counts every operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "tonquill/core/request_routes.hpp"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
// GCC sees the library's inlined deletes call free() on memory from this operator new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace tonquill;

void lookUp(benchmark::State& state, std::string const& type) {
    long const before = g_allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(findRouteInfo(type));
    state.counters["allocs/lookup"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

// "ready" is the last row: the longest scan.
void BM_FindRouteInfoLastRow(benchmark::State& state) { lookUp(state, "ready"); }
BENCHMARK(BM_FindRouteInfoLastRow);

void BM_FindRouteInfoFirstRow(benchmark::State& state) { lookUp(state, "generate_voicing"); }
BENCHMARK(BM_FindRouteInfoFirstRow);

void BM_FindRouteInfoUnknownType(benchmark::State& state) { lookUp(state, "generate_voicings"); }
BENCHMARK(BM_FindRouteInfoUnknownType);

}  // namespace
