// Feeds arbitrary request JSON to progression voicing, plain and voice-led, with and without a
// session state that lives across inputs, and checks the reply shape every caller relies on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tonquill/voicing/progression/voicing.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/base/options.hpp"
#include "fuzz_require.hpp"

namespace {

using nlohmann::json;

bool isMidiList(json const& notes) {
    if (!notes.is_array()) return false;
    for (json const& note : notes) {
        if (!note.is_number_integer()) return false;
        auto const value = note.get<std::int64_t>();
        if (value < 0 || value > 127) return false;
    }
    return true;
}

void checkSuccess(json const& request, json const& payload) {
    json const& voicings = payload.at("voicings");
    json const& inversions = payload.at("max_manual_inversions");
    json const& slashBasses = payload.at("voicing_slash_basses");
    json const& labels = payload.at("voicing_note_labels");
    std::size_t const count = request.at("slots").size();
    require(voicings.size() == count && inversions.size() == count && slashBasses.size() == count &&
                labels.size() == count,
            "one entry per slot in every array");
    for (std::size_t i = 0; i < count; ++i) {
        json const& entry = voicings[i];
        json const& notes = entry.is_object() ? entry.at("notes") : entry;
        require(isMidiList(notes), "notes are MIDI numbers 0-127");
        require(labels[i].is_array() && labels[i].size() == notes.size(), "one label per note");
        require(inversions[i].is_number_integer(), "inversion limit is an integer");
        require(slashBasses[i].is_null() || slashBasses[i].is_string(), "slash bass is text or null");
    }
}

void run(json const& request, tonquill::VoicerPortSessionState* session) {
    try {
        tonquill::CoreReply const reply = tonquill::compileProgressionVoicings(request, session);
        require(reply.payload.is_object(), "payload is an object");
        if (reply.type == "progression_voicings") {
            checkSuccess(request, reply.payload);
        } else {
            require(reply.type == "progression_error", "only two reply types");
            require(reply.payload.contains("message"), "errors carry a message");
        }
    } catch (nlohmann::json::exception const&) {
        // Members of the wrong JSON type leave the call as the library's errors, by design.
    } catch (std::runtime_error const&) {
        // So do the voicing builders' and option readers' fixed-message errors. Anything else
        // (out_of_range, bad_alloc, logic errors) escapes and stops the fuzzer.
    }
    require(!tonquill::voicerPortDebugEnabled(), "debug logging is left off");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static tonquill::VoicerPortSessionState session;
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    json request = json::parse(text, nullptr, false);
    if (request.is_discarded()) return 0;

    run(request, nullptr);
    if (!request.is_object()) return 0;
    for (bool const voiceLead : {false, true}) {
        request["auto_voice_lead"] = voiceLead;
        run(request, nullptr);
        run(request, &session);
    }
    return 0;
}
