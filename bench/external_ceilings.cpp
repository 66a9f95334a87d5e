// Ceilings: the largest request of each bounded kind, played through the host object on the
// stand-in host as the page sends it (chunked, up to the 4 MiB door), with its time and the peak
// resident memory of the request as counters, so that a ceiling cannot come back unnoticed.
// Targets: under 1 s on one core and under 200 MB peak per request (peak_rss_MB is the process's
// high-water mark during the timed request, reset before it where the kernel allows).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_home.hpp"
#include "tonquill/document/project_document.hpp"
#include "tonquill/external/to_core_chunk.hpp"
#include "tonquill/external/tonquill_ext.hpp"
#include "tonquill/platform/stand_in_host.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

constexpr std::size_t kDoorBytes = 4194304;
constexpr std::size_t kPieceBytes = 12000;

using bench::BenchHome;

double statusMegabytes(char const* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The high-water mark of resident memory: freed heap is handed back and the mark reset before a
// request (Linux clear_refs "5"), so that the mark read after it is the request's own peak.
void resetPeakRss() {
    ::malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    if (clear) clear << "5";
}

double peakRssMegabytes() { return statusMegabytes("VmHWM:"); }
double residentMegabytes() { return statusMegabytes("VmRSS:"); }

std::string compact(json const& value) { return value.dump(); }

// The frames of one chunked request, as the page cuts it.
std::vector<std::string> chunkFrames(std::string const& type, std::string const& text) {
    std::size_t const total = (text.size() + kPieceBytes - 1) / kPieceBytes;
    if (total == 0 || total > 512 || text.size() > kDoorBytes) std::abort();
    std::vector<std::string> frames;
    for (std::size_t i = 0; i < total; ++i) {
        frames.push_back(compact(json{{"id", "ceiling"}, {"type", type}, {"index", i}, {"total", total},
                                      {"chunk", text.substr(i * kPieceBytes, kPieceBytes)}}));
    }
    return frames;
}

// One object on the stand-in host; requests go in, outlet messages are counted and dropped.
class CeilingObject {
public:
    explicit CeilingObject(host::StandInHost& host) : m_host(host), m_box(host.createObject(kTonquillClassName)) {}
    ~CeilingObject() { m_host.deleteObject(m_box); }

    void named(std::string const& selector, std::string const& text) {
        m_host.send(*m_box, selector, {host::Atom::symbol(text)});
        m_host.runMainThread();
    }
    void frames(std::vector<std::string> const& frames) {
        for (auto const& frame : frames) m_host.send(*m_box, host::kToCoreChunkSelector, {host::Atom::symbol(frame)});
        m_host.runMainThread();
    }
    // Reply types (of chunked replies too) and total text bytes the outlet sent since the last call.
    std::vector<std::string> drain(std::size_t& bytes) {
        std::vector<std::string> types;
        for (auto const& message : m_host.outletMessages()) {
            std::string type = host::atomTextAt(message.atoms, 0);
            std::string const text = host::atomTextAt(message.atoms, 1);
            if (type == "__tq_chunk" || type == "__tq_native_to_bridge_chunk") {
                json const frame = json::parse(text);
                bytes += frame.at("chunk").get_ref<std::string const&>().size();
                if (frame.at("index") != 0) continue;
                type = frame.at("type").get<std::string>();
            } else {
                bytes += text.size();
            }
            types.push_back(std::move(type));
        }
        m_host.clearOutletMessages();
        return types;
    }

private:
    host::StandInHost& m_host;
    host::HostObject* m_box;
};

std::string slotJson(std::size_t index, double duration, json const& attackOrders) {
    json slot = json::parse(
        R"({"attack":{"dynamic":false,"gate":"hold","globalFollow":false,"includeBass":true,"mode":"off",)"
        R"("orderKinds":["up","up","up","up","up","up","up","up"],)"
        R"("rateContour":{"end":50,"firstBend":0,"mid":50,"midPosition":50,"secondBend":0,"start":50},)"
        R"("roundRobinLength":1,"spread":"1/64","timingBasis":"total",)"
        R"("velocityCurve":{"end":100,"firstBend":0,"mid":100,"midPosition":50,"secondBend":0,"start":100},)"
        R"("velocityRange":{"maximum":100,"minimum":100},)"
        R"("velocityRateCurve":{"end":0,"firstBend":0,"mid":50,"midPosition":50,"secondBend":0,"start":100}},)"
        R"("chord":{"category":"major","degree":1,"intervals":[0,4,7,11],"original":"Cmaj7","quality":"maj7",)"
        R"("roman":"Imaj7","root":"C","symbol":"Cmaj7"},"gesturePresetId":null,"inversion":0,"isAutoVoiced":false,)"
        R"("lockState":"none","octaveShift":0,"type":"chord","velocity":100,"voicingStyle":"closed"})");
    slot["id"] = "s" + std::to_string(index);
    slot["duration"] = duration;
    slot["attackOrders"] = attackOrders;
    return compact(slot);
}

// 128 slots of one chord; pages of `entries` ranks each; optionally the densest custom rhythm.
json document(double slotBeats, std::size_t entries, bool denseRhythm) {
    json pages = json::array();
    for (std::uint32_t p = 0; p < 8; ++p) {
        json order = json::array();
        for (std::size_t r = 0; r < entries; ++r) order.push_back(entries - 1 - r);
        pages.push_back({{"order", order}, {"velocitySeed", p + 1}});
    }
    json doc = projectDocumentToJson(makeInitialProjectDocument());
    json slots = json::array();
    for (std::size_t i = 0; i < 128; ++i) slots.push_back(json::parse(slotJson(i, slotBeats, pages)));
    doc["progression"]["slots"] = slots;
    if (denseRhythm) {
        json events = json::array();
        for (char const* part : {"bass", "middle", "top"}) {
            events.push_back({{"offset", 0}, {"duration", 1}, {"part", part}, {"velocity", 100}});
        }
        doc["rhythm"]["pattern"] = "custom";
        doc["rhythm"]["customPattern"] = {{"lengthSteps", 1}, {"events", events}};
        doc["rhythm"]["legato"] = true;
    }
    return doc;
}

std::string restoreCommand(json const& doc) {
    return compact({{"schemaVersion", 1},
                    {"transactionId", "restore"},
                    {"command", {{"type", "restore_project_snapshot"}, {"documentState", doc}}}});
}

std::string changeCommand(json command) {
    return compact({{"schemaVersion", 1}, {"transactionId", "change"}, {"baseRevision", 0}, {"command", command}});
}

// Plays `setup` (untimed) then the request's frames (timed) on a fresh object per iteration, and
// reports the time, the request's peak memory, the reply bytes and whether the reply was `expected`.
void playCeiling(benchmark::State& state, std::function<void(CeilingObject&)> const& setup, std::string const& type,
                 std::string const& text, std::string const& expected) {
    BenchHome const home;
    host::StandInHost host;
    ext_main(host);
    std::vector<std::string> const frames = chunkFrames(type, text);
    double peak = 0.0;
    double before = 0.0;
    std::size_t replyBytes = 0;
    std::string failure;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto object = std::make_unique<CeilingObject>(host);
            if (setup) setup(*object);
            std::size_t ignored = 0;
            object->drain(ignored);
            resetPeakRss();
            before = std::max(before, residentMegabytes());
            state.ResumeTiming();
            object->frames(frames);
            state.PauseTiming();
            peak = std::max(peak, peakRssMegabytes());
            replyBytes = 0;
            auto const types = object->drain(replyBytes);
            if (std::find(types.begin(), types.end(), expected) == types.end()) {
                failure = "no " + expected + " reply; got";
                for (auto const& type : types) failure += " " + type;
            }
        }
        state.ResumeTiming();
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    state.counters["request_MB"] = static_cast<double>(text.size()) / 1048576.0;
    state.counters["reply_MB"] = static_cast<double>(replyBytes) / 1048576.0;
    state.counters["peak_rss_MB"] = peak;
    state.counters["rss_before_MB"] = before;
}

void restoreWith(CeilingObject& object, json const& doc) { object.named("document_command", restoreCommand(doc)); }

// 128 slots, 8 pages of 128 ranks each: the largest attack-order pages a document may carry.
void BM_CeilingRestoreAttackPages(benchmark::State& state) {
    playCeiling(state, nullptr, "document_command", restoreCommand(document(4.0, 128, false)), "document_revision");
}
BENCHMARK(BM_CeilingRestoreAttackPages)->Unit(benchmark::kMillisecond)->Iterations(3);

// 128 slots of the densest rhythm, just under the rendered-note bound with a duplicated bass.
constexpr double kDenseSlotBeats = 60.0;

void renderCeiling(benchmark::State& state, json request, double restoredBeats) {
    json const doc = document(restoredBeats, 0, true);
    request["request_id"] = "ceiling";
    request["documentRevision"] = 0;
    request["bassDisposition"] = "duplicate";
    playCeiling(
        state, [&](CeilingObject& object) { restoreWith(object, doc); }, "render_performance", compact(request),
        "performance_rendered");
}

void BM_CeilingRenderPhrase(benchmark::State& state) {
    renderCeiling(state, {{"operation", "phrase"}}, kDenseSlotBeats);
}
BENCHMARK(BM_CeilingRenderPhrase)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CeilingRenderClipPayload(benchmark::State& state) {
    renderCeiling(state, {{"operation", "clip_payload"}}, kDenseSlotBeats);
}
BENCHMARK(BM_CeilingRenderClipPayload)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CeilingRenderPhrasePreview(benchmark::State& state) {
    json edits = json::array();
    for (std::size_t i = 0; i < 128; ++i) edits.push_back({{"slotId", "s" + std::to_string(i)}, {"duration", kDenseSlotBeats}});
    renderCeiling(state, {{"operation", "phrase_preview"}, {"durationEdits", edits}}, 4.0);
}
BENCHMARK(BM_CeilingRenderPhrasePreview)->Unit(benchmark::kMillisecond)->Iterations(3);

// A phrase past the bound is refused before anything is serialised.
void BM_CeilingRenderPastTheNoteBound(benchmark::State& state) {
    json const doc = document(511.0, 0, true);
    json const request = {{"request_id", "ceiling"}, {"operation", "phrase"}, {"documentRevision", 0},
                          {"bassDisposition", "duplicate"}};
    playCeiling(
        state, [&](CeilingObject& object) { restoreWith(object, doc); }, "render_performance", compact(request),
        "performance_render_error");
}
BENCHMARK(BM_CeilingRenderPastTheNoteBound)->Unit(benchmark::kMillisecond)->Iterations(3);

// Gesture edits naming all 128 slots with full pages, as many as fit the door (under the edit bound).
void BM_CeilingSlotEdits(benchmark::State& state) {
    json const doc = document(4.0, 0, false);
    json ids = json::array();
    for (std::size_t i = 0; i < 128; ++i) ids.push_back("s" + std::to_string(i));
    json const slot = json::parse(slotJson(0, 4.0, document(4.0, 128, false)["progression"]["slots"][0]["attackOrders"]));
    json const edit = {{"type", "gesture"}, {"slotIds", ids}, {"attack", slot["attack"]}, {"attackOrders", slot["attackOrders"]}};
    std::size_t const count = (kDoorBytes - 4096) / (compact(edit).size() + 1);
    json edits = json::array();
    for (std::size_t i = 0; i < count; ++i) edits.push_back(edit);
    playCeiling(
        state, [&](CeilingObject& object) { restoreWith(object, doc); }, "document_command",
        changeCommand({{"type", "apply_slot_edits"}, {"edits", edits}}), "document_revision");
    state.counters["edits"] = static_cast<double>(count);
}
BENCHMARK(BM_CeilingSlotEdits)->Unit(benchmark::kMillisecond)->Iterations(3);

// 4 MiB of progression text: all tokens invalid (a parse error of 64 tokens and a count), all
// valid (refused at the row limit), and valid with one bad token at the very end.
std::string tokens(std::string const& token, std::size_t bytes) {
    std::string text;
    while (text.size() + token.size() + 1 < bytes) text += token + " ";
    return text;
}

void progressionCeiling(benchmark::State& state, std::string const& text, std::string const& expected) {
    json const doc = document(4.0, 0, false);
    playCeiling(
        state, [&](CeilingObject& object) { restoreWith(object, doc); }, "document_command",
        changeCommand({{"type", "replace_progression_text"}, {"text", text}}), expected);
}

void BM_CeilingProgressionTextInvalid(benchmark::State& state) {
    progressionCeiling(state, tokens("Q", kDoorBytes - 256), "document_revision");
}
BENCHMARK(BM_CeilingProgressionTextInvalid)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CeilingProgressionTextValid(benchmark::State& state) {
    progressionCeiling(state, tokens("C", kDoorBytes - 256), "document_error");
}
BENCHMARK(BM_CeilingProgressionTextValid)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CeilingProgressionTextLateInvalid(benchmark::State& state) {
    progressionCeiling(state, tokens("Cmaj7#11 Dm7", kDoorBytes - 256) + "Q", "document_revision");
}
BENCHMARK(BM_CeilingProgressionTextLateInvalid)->Unit(benchmark::kMillisecond)->Iterations(3);

// 4 MiB "selected" list of modifier ids (repeats collapse).
void BM_CeilingModifierSelection(benchmark::State& state) {
    json request = {{"chord", "C7"}, {"voicingStyle", "closed"}, {"request_id", "ceiling"}};
    json selected = json::array();
    std::size_t bytes = 128;
    for (std::size_t i = 0; bytes < kDoorBytes - 32; ++i) {
        char const* id = i % 2 == 0 ? "ninth-9" : "third-minor";
        selected.push_back(id);
        bytes += std::char_traits<char>::length(id) + 3;
    }
    request["selected"] = selected;
    playCeiling(state, nullptr, "get_available_modifiers", compact(request), "available_modifiers");
}
BENCHMARK(BM_CeilingModifierSelection)->Unit(benchmark::kMillisecond)->Iterations(3);

// 4 MiB of "midiMappings": refused by its entry bound before it is copied or stored.
void BM_CeilingMidiMappings(benchmark::State& state) {
    json mappings = json::object();
    std::size_t bytes = 128;
    for (std::size_t i = 0; bytes < kDoorBytes - 64; ++i) {
        std::string const key = "k" + std::to_string(1000000 + i);
        mappings[key] = {{"type", "note"}, {"value", static_cast<int>(i % 128)}};
        bytes += key.size() + 31;
    }
    json const request = {{"transactionId", "ceiling"}, {"key", "midiMappings"}, {"value", mappings}};
    playCeiling(
        state, [](CeilingObject& object) { object.named("get_user_settings", "{}"); }, "set_user_setting",
        compact(request), "user_setting_saved");
}
BENCHMARK(BM_CeilingMidiMappings)->Unit(benchmark::kMillisecond)->Iterations(3);

// 4 MiB of nested brackets as a transport body: refused by the nesting bound while it is read.
void BM_CeilingTransportNesting(benchmark::State& state) {
    std::string const text = std::string(kDoorBytes / 2, '[') + std::string(kDoorBytes / 2, ']');
    playCeiling(state, nullptr, "trigger_start", text, "trigger_transport_error");
}
BENCHMARK(BM_CeilingTransportNesting)->Unit(benchmark::kMillisecond)->Iterations(3);

// 4 MiB of small objects in a text that fails at its very end: the library's pass that words the
// error must stay linear in the number of containers.
void BM_CeilingLateSyntaxError(benchmark::State& state) {
    std::string text = "{\"chord\":\"C\",\"x\":[{}";
    while (text.size() < kDoorBytes - 16) text += ",{}";
    text += "],}";
    playCeiling(state, nullptr, "parse_chord", text, "error");
}
BENCHMARK(BM_CeilingLateSyntaxError)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tonquill
