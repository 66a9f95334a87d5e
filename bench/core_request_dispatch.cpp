// Cost of answering core requests through dispatchCoreRequest, from a parsed JSON request to the
// reply, for the requests the page sends most and the largest catalogue replies.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/core/core_dispatch.hpp"
#include "tonquill/core/request_routes.hpp"

namespace {

using namespace tonquill;

// Looks up the route and parses the request text once, before the timed loop, so each iteration
// measures only dispatchCoreRequest; a type with no route throws instead of dereferencing a null
// route.
void dispatch(benchmark::State& state, char const* type, char const* requestText) {
    RouteInfo const* route = findRouteInfo(type);
    if (route == nullptr) throw std::runtime_error(std::string("no route ") + type);
    nlohmann::json const request = nlohmann::json::parse(requestText);
    // Copied into a std::string once here so that the loop passes the same string each call rather
    // than building one per iteration.
    std::string const version = kCoreVersionText;
    for (auto _ : state) benchmark::DoNotOptimize(dispatchCoreRequest(*route, request, version));
}

void BM_DispatchParseChord(benchmark::State& state) {
    dispatch(state, "parse_chord", R"({"chord": "Bbm7b5/E"})");
}
BENCHMARK(BM_DispatchParseChord);

void BM_DispatchGenerateVoicingClosed(benchmark::State& state) {
    dispatch(state, "generate_voicing", R"({"chord": "Cmaj7", "style": "closed"})");
}
BENCHMARK(BM_DispatchGenerateVoicingClosed);

// Sets a slash bass, a named style, octave, inversion and transposition all at once, so this run
// goes through more of the voicing options than the closed Cmaj7 case.
void BM_DispatchGenerateVoicingOpenNinth(benchmark::State& state) {
    dispatch(state, "generate_voicing",
             R"({"chord": "Ebmaj9/G", "style": "kenny-barron", "octave": 3, "inversion": 1, "semitone_transpose": 2})");
}
BENCHMARK(BM_DispatchGenerateVoicingOpenNinth);

void BM_DispatchDiatonicChords(benchmark::State& state) {
    dispatch(state, "get_diatonic_chords",
             R"({"root": "Eb", "mode": "minor", "minorScaleType": "melodic", "relativeToRoot": "Gb"})");
}
BENCHMARK(BM_DispatchDiatonicChords);

// Sends one already selected modifier with a slash chord and the split style, so the reply has to
// account for an existing selection.
void BM_DispatchAvailableModifiers(benchmark::State& state) {
    dispatch(state, "get_available_modifiers",
             R"({"chord": "Dm7/A", "selected": ["ninth-9"], "voicingStyle": "split", "request_id": "m"})");
}
BENCHMARK(BM_DispatchAvailableModifiers);

// Carries nothing but request_id, so its time is almost all the building of the reply.
void BM_DispatchSupportedQualities(benchmark::State& state) {
    dispatch(state, "get_supported_qualities", R"({"request_id": "q"})");
}
BENCHMARK(BM_DispatchSupportedQualities);

}  // namespace
