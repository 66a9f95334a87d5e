// Fuzzes the trigger transport router with arbitrary message texts against a small program;
// every failure must come back as a queued reply, never as an exception.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/external/trigger_transport_router.hpp"
#include "tonquill/platform/stand_in_host.hpp"

namespace {

// Built once per process and reused by every input, so state the router or player keeps from one
// input carries into the next. The reply callback ignores its arguments.
struct Fixture {
    Fixture() : program(tonquill::makeEmptyTriggerProgram()), player(std::make_unique<tonquill::TriggerProgramPlayer>()) {
        program->generation = 1;
        program->enabled = true;
        program->phraseLengthBeats = 8.0;
        // Row 0 gets two pages of three notes; page p holds 60+p, 64+p and 68+p, so page 1 is 61,
        // 65 and 69.
        tonquill::TriggerRow& row = program->rows[0];
        row.chord = 1;
        row.rhythmic = 1;
        row.gateStep = 1;
        row.pageCount = 2;
        for (int p = 0; p < 2; ++p) {
            row.pages[p].noteCount = 3;
            for (int i = 0; i < 3; ++i) {
                row.pages[p].pitch[i] = static_cast<std::uint8_t>(60 + 4 * i + p);
                row.pages[p].velocityMultiplier[i] = 1.0;
            }
        }
        row.stepCount = 4;
        // Four steps at beats 0 to 3, each with pitches 60, 64 and 68, duration 0.5 and a copy of
        // both row pages.
        for (int k = 0; k < 4; ++k) {
            tonquill::TriggerRhythmStep& step = row.steps[k];
            step.beat = k;
            step.noteCount = 3;
            step.pageCount = 2;
            for (int i = 0; i < 3; ++i) {
                step.pitch[i] = static_cast<std::uint8_t>(60 + 4 * i);
                step.duration[i] = 0.5;
                step.velocityScale[i] = 1.0;
            }
            step.pages[0] = row.pages[0];
            step.pages[1] = row.pages[1];
        }
        // Copied after the steps are filled, so row 1 matches row 0 in everything but rhythmic.
        program->rows[1] = row;
        program->rows[1].rhythmic = 0;
        // Made last because it holds references to host, program and player. host is declared
        // first, so it is destroyed last, after router, player and program.
        router = std::make_unique<tonquill::TriggerTransportRouter>(host, *program, *player,
                                                                   [](std::string const&, nlohmann::json const&) {});
    }
    tonquill::host::StandInHost host;
    std::unique_ptr<tonquill::TriggerProgram> program;
    std::unique_ptr<tonquill::TriggerProgramPlayer> player;
    std::unique_ptr<tonquill::TriggerTransportRouter> router;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static Fixture fixture;
    // An empty input has no first byte to choose the type from.
    if (size == 0) return 0;
    static char const* const types[] = {"trigger_start", "trigger_horizon", "trigger_stop"};
    // The first byte picks the type by modulo 3 (5 gives "trigger_stop"); the remaining bytes,
    // possibly none, are the message text.
    std::string const text(reinterpret_cast<char const*>(data) + 1, size - 1);
    fixture.router->handle(types[data[0] % 3], text);
    fixture.host.runMainThread();
    return 0;
}
