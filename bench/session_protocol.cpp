// Document command and render request costs on a 128-slot document: impact-none edits of the
// last slot, the full document view and a whole-phrase render.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "tonquill/document/project_document.hpp"
#include "tonquill/session/document_command_protocol.hpp"
#include "tonquill/session/document_session.hpp"
#include "tonquill/session/render_request.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

// Times the JSON command and render request handlers on a session restored with a 128-slot chord
// document. Fixture restores that document through handleDocumentCommand and aborts unless the
// reply is a document revision; each benchmark then sends requests built once and patched per
// iteration. runImpactNoneChanges alternates two commands against the current revision and settles
// history with markDurable every range(0) changes, while the view and render benchmarks repeat one
// request without editing the document.
json documentOf128Slots() {
    static char const* const kCycle[] = {"Cmaj7", "Am7", "Dm7", "G7"};
    ProjectDocument document = makeInitialProjectDocument();
    auto progression = std::make_shared<ProgressionSection>();
    for (int i = 0; i < 128; ++i) {
        DocumentSlot slot;
        // Ids s0 to s127 are set explicitly so the edits can name s127 as the last slot.
        slot.id = "s" + std::to_string(i);
        slot.type = "chord";
        slot.chord.original = kCycle[i % 4];
        slot.lockState = "none";
        slot.attackOrders.assign(8, AttackOrderPage{});
        progression->input += std::string(i ? " " : "") + kCycle[i % 4];
        progression->slots.push_back(std::move(slot));
    }
    document.progression = std::move(progression);
    return projectDocumentToJson(document);
}

struct Fixture {
    DocumentSession session;
    UserSettingsSection settings{"fifths", true, true};
    std::uint64_t nextId = 0;

    Fixture() {
        // The command goes through dump and parse, so the handler gets a value read back from
        // text.
        json const restore = json::parse(
            json{{"schemaVersion", 1}, {"transactionId", "restore"},
                 {"command", {{"type", "restore_project_snapshot"}, {"documentState", documentOf128Slots()}}}}
                .dump());
        // Aborts rather than skipping, since the constructor has no benchmark state to report an
        // error through.
        if (handleDocumentCommand(restore, settings, session).type != "document_revision") std::abort();
    }

    // Ids b0, b1, … stay unique within one fixture.
    std::string freshId() { return "b" + std::to_string(nextId++); }

    // Settles everything so the unsettled history does not grow over a long run.
    void commitCurrent() {
        // Marks the current revision and its transaction durable, settling every revision up to
        // it.
        auto const current = session.current();
        session.markDurable(current->revision, current->transactionId);
    }
};

// Runs a change of the last slot per iteration, alternating two commands; commits (untimed)
// every range(0) changes, so range(0) bounds the unsettled revisions each publication walks.
void runImpactNoneChanges(benchmark::State& state, json first, json second) {
    // range(0) must be at least 1, since it is the divisor in the commit check below.
    auto const commitEvery = static_cast<std::uint64_t>(state.range(0));
    Fixture f;
    // The skeleton is parsed once; only transactionId, baseRevision and command change per
    // iteration.
    json request = json::parse(json{{"schemaVersion", 1}, {"transactionId", ""}, {"baseRevision", 0}, {"command", {}}}.dump());
    std::uint64_t n = 0;
    for (auto _ : state) {
        request["transactionId"] = f.freshId();
        request["baseRevision"] = f.session.current()->revision;
        // The first change sends first and the next sends second, so each change reverses the last
        // and the document toggles between two states.
        request["command"] = (n++ % 2) ? second : first;
        CoreReply reply = handleDocumentCommand(request, f.settings, f.session);
        if (reply.type != "document_revision") state.SkipWithError(reply.payload.dump().c_str());
        benchmark::DoNotOptimize(reply);
        // With range(0) = 16, commits follow changes 16, 32, …, so at most 16 unsettled revisions
        // build up.
        if (n % commitEvery == 0) {
            state.PauseTiming();
            f.commitCurrent();
            state.ResumeTiming();
        }
    }
}

void BM_LockStateOfLastOf128Slots(benchmark::State& state) {
    auto const lock = [](char const* lockState) {
        // Alternates the last slot between full and no lock.
        return json{{"type", "apply_slot_edits"},
                    {"edits", {{{"type", "lock_state"}, {"slotIds", {"s127"}}, {"lockState", lockState}}}}};
    };
    runImpactNoneChanges(state, lock("full"), lock("none"));
}
BENCHMARK(BM_LockStateOfLastOf128Slots)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_ClipSyncWith128Slots(benchmark::State& state) {
    // Alternates clip sync between bound and off.
    auto const clipSync = [](char const* mode) { return json{{"type", "set_clip_sync"}, {"clipSync", {{"mode", mode}}}}; };
    runImpactNoneChanges(state, clipSync("bound"), clipSync("off"));
}
BENCHMARK(BM_ClipSyncWith128Slots)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_GetDocumentViewOf128Slots(benchmark::State& state) {
    Fixture f;
    // A view request carries no base revision; only the transaction id changes.
    json request = json::parse(json{{"schemaVersion", 1}, {"transactionId", ""}, {"command", {{"type", "get_document_view"}}}}.dump());
    for (auto _ : state) {
        request["transactionId"] = f.freshId();
        CoreReply reply = handleDocumentCommand(request, f.settings, f.session);
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_GetDocumentViewOf128Slots)->Unit(benchmark::kMicrosecond);

void BM_RenderPhraseOf128Slots(benchmark::State& state) {
    Fixture f;
    json const request = json::parse(
        R"({"request_id":"r","operation":"phrase","documentRevision":0,"bassDisposition":"duplicate"})");
    for (auto _ : state) {
        CoreReply reply = handleRenderPerformanceRequest(request, f.session);
        if (reply.type != "performance_rendered") state.SkipWithError(reply.payload.dump().c_str());
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_RenderPhraseOf128Slots)->Unit(benchmark::kMicrosecond);

void BM_ClipPayloadOf128Slots(benchmark::State& state) {
    Fixture f;
    json const request = json::parse(
        R"({"request_id":"r","operation":"clip_payload","documentRevision":0,"bassDisposition":"duplicate"})");
    for (auto _ : state) {
        CoreReply reply = handleRenderPerformanceRequest(request, f.session);
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_ClipPayloadOf128Slots)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tonquill
