// Speed of the bridge: a 4 MiB request arriving in 350 chunk frames, reassembled, parsed and
// dispatched through the object ("ready", whose handler does almost nothing); and a 1 MB reply
// enveloped, serialised and cut into page frames.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_home.hpp"
#include "tonquill/external/outlet_framing.hpp"
#include "tonquill/external/to_core_chunk.hpp"
#include "tonquill/external/tonquill_ext.hpp"
#include "tonquill/platform/stand_in_host.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

using bench::BenchHome;

// Frame texts of one 4 MiB "ready" request in 350 pieces.
std::vector<std::string> requestFrames() {
    std::string text = R"({"request_id": "big", "pad": ")";
    text += std::string(4194304 - text.size() - 2, 'p');
    text += "\"}";
    std::size_t const piece = (text.size() + 349) / 350;
    std::vector<std::string> frames;
    for (std::size_t i = 0; i < 350; ++i) {
        frames.push_back(json{{"id", "bench"}, {"type", "ready"}, {"index", i}, {"total", 350},
                              {"chunk", text.substr(i * piece, piece)}}
                             .dump());
    }
    return frames;
}

void BM_ChunkedRequestReassembledAndDispatched(benchmark::State& state) {
    BenchHome const home;
    host::StandInHost host;
    ext_main(host);
    host::HostObject* box = host.createObject(kTonquillClassName);
    auto& object = dynamic_cast<tonquill_ext&>(*host.instanceOf(*box));
    std::vector<std::string> const frames = requestFrames();
    std::vector<host::Atoms> atoms;
    for (auto const& frame : frames) atoms.push_back({host::Atom::symbol(host::kToCoreChunkSelector), host::Atom::symbol(frame)});
    auto const* anything = object.messages().find("anything");
    for (auto _ : state) {
        for (auto const& frameAtoms : atoms) (*anything)(frameAtoms);
        state.PauseTiming();
        if (host.outletMessages().size() != 1) state.SkipWithError("no single reply");
        host.clearOutletMessages();
        state.ResumeTiming();
    }
    host.deleteObject(box);
}
BENCHMARK(BM_ChunkedRequestReassembledAndDispatched)->Unit(benchmark::kMillisecond);

class CountingOutlet final : public host::Outlet {
public:
    void send(std::string const&, host::Atoms const& atoms) override { bytes += host::atomTextAt(atoms, 1).size(); }
    std::size_t bytes = 0;
};

void BM_MegabyteReplyEnvelopedAndChunked(benchmark::State& state) {
    // A realistic 1 MB reply: many small note objects rather than one long text.
    json notes = json::array();
    while (notes.size() < 14000) {
        notes.push_back({{"pitch", 60 + static_cast<int>(notes.size() % 24)}, {"startBeats", notes.size() * 0.25},
                         {"durationBeats", 0.25}, {"velocity", 100}, {"hitStartBeats", notes.size() * 0.25}});
    }
    json const payload = {{"request_id", "r"}, {"notes", notes}};
    CountingOutlet outlet;
    for (auto _ : state) {
        sendToJweb(outlet, "performance_rendered", payload);
        benchmark::DoNotOptimize(outlet.bytes);
    }
    state.counters["replyBytes"] = static_cast<double>(payload.dump().size());
}
BENCHMARK(BM_MegabyteReplyEnvelopedAndChunked)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tonquill
