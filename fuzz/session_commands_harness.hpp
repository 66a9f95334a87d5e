// The session command run shared by the session fuzz targets: drives one document session with a
// sequence of document commands and render requests (one JSON text per input line) and checks the
// session's revision invariants after every step, among them that the published document reopens:
// restored into a new session, it gives the same document. Included by those targets only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "tonquill/core/request_json.hpp"
#include "tonquill/document/project_document.hpp"
#include "tonquill/session/document_command_protocol.hpp"
#include "tonquill/session/document_session.hpp"
#include "tonquill/session/render_request.hpp"
#include "fuzz_require.hpp"

namespace session_commands_harness {

using nlohmann::json;
using tonquill::ResolvedRevisionPtr;

// Keeps most runs fast: the voice-leading search stays off in every voicing section a line carries.
inline void switchOffVoiceLeading(json& voicing) {
    if (voicing.is_object() && voicing.contains("autoVoiceLeading")) voicing["autoVoiceLeading"] = false;
}

inline void prepare(json& request, tonquill::DocumentSession const& session, bool voiceLeading) {
    if (!request.is_object()) return;
    // "current" lets inputs name the base revision without knowing its number.
    if (auto const base = request.find("baseRevision"); base != request.end() && *base == "current") {
        auto const current = session.current();
        *base = current ? current->revision : 0U;
    }
    auto const command = request.find("command");
    if (command == request.end() || !command->is_object() || voiceLeading) return;
    if (auto const voicing = command->find("voicing"); voicing != command->end()) switchOffVoiceLeading(*voicing);
    if (auto const state = command->find("documentState"); state != command->end() && state->is_object()) {
        if (auto const voicing = state->find("voicing"); voicing != state->end()) switchOffVoiceLeading(*voicing);
    }
}

// find(number) without the released-revision exception: released entries count as present.
inline bool kept(tonquill::DocumentSession const& session, std::uint64_t number, ResolvedRevisionPtr* found = nullptr) {
    try {
        ResolvedRevisionPtr revision = session.find(number);
        if (found) *found = revision;
        return revision != nullptr;
    } catch (tonquill::ReleasedRevisionError const&) {
        return true;
    }
}

inline void checkInvariants(tonquill::DocumentSession const& session) {
    ResolvedRevisionPtr const current = session.current();
    ResolvedRevisionPtr const durable = session.durable();
    require((current == nullptr) == (durable == nullptr), "current and durable exist together");
    if (!current) return;
    require(durable->revision <= current->revision, "durable is not newer than current");
    ResolvedRevisionPtr found;
    require(kept(session, current->revision, &found) && found == current, "current is in the history");
    require(kept(session, durable->revision, &found) && found == durable, "durable is in the history");
    // The history runs from durable to current without gaps, and nothing older than durable stays.
    for (std::uint64_t r = durable->revision; r <= current->revision; ++r) {
        require(kept(session, r), "every revision after durable is kept");
    }
    for (std::uint64_t r = durable->revision; r > 0 && r + 4 > durable->revision; --r) {
        require(!kept(session, r - 1), "revisions older than durable are trimmed");
    }
}

// Reopening serialises and resolves the whole document again. Inputs this large are reopened
// once, at their last revision, so that they do not crowd out the many small inputs of a run;
// smaller ones are reopened at every revision.
inline constexpr std::size_t kReopenEveryRevisionBelow = 16384;

// A project saved in any state the session publishes must open again, in this or a fresh process.
inline void checkReopens(tonquill::DocumentSession const& session, tonquill::UserSettingsSection const& settings) {
    ResolvedRevisionPtr const current = session.current();
    if (!current) return;
    json const state = tonquill::projectDocumentToJson(*current->document);
    tonquill::DocumentSession reopened;
    tonquill::DocumentMutationResult const restored = reopened.restoreProjectSnapshot(state, settings, "reopen");
    if (!restored.ok()) std::fprintf(stderr, "%s: %s\n", restored.code.c_str(), restored.message.c_str());
    require(restored.ok(), "the published document restores");
    require(tonquill::projectDocumentToJson(*restored.revision->document) == state, "it restores unchanged");
}

inline void checkReply(tonquill::CoreReply const& reply) {
    std::string const& t = reply.type;
    require(t == "document_view" || t == "document_revision" || t == "document_commit_result" ||
                t == "document_rollback" || t == "document_error",
            "a document reply type");
    require(reply.payload.is_object(), "an object payload");
    if (t == "document_error") {
        require(reply.payload.size() == 4 && reply.payload["code"].is_string() &&
                    !reply.payload["code"].get_ref<std::string const&>().empty() &&
                    reply.payload["message"] == reply.payload["error"],
                "a flat error payload");
    }
}

// One run: the input's lines in order, checked after every step.
inline int runSessionCommands(std::uint8_t const* data, std::size_t size) {
    static tonquill::UserSettingsSection const settings{"fifths", true, true};
    std::string_view input(reinterpret_cast<char const*>(data), size);
    bool const voiceLeading = size % 4 == 0;  // on in a quarter of the runs
    bool const reopenEachRevision = size < kReopenEveryRevisionBelow;
    tonquill::DocumentSession session;
    ResolvedRevisionPtr reopenedAt;
    int lines = 0;
    while (!input.empty() && lines++ < 64) {
        std::size_t const end = input.find('\n');
        std::string_view const line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        // Read as the request line and the host read a request: the quick parse first, which
        // keeps the input's own parse from weighing on runs of large inputs.
        tonquill::ParsedRequestJson parsed = tonquill::parseRequestJson(line);
        if (parsed.failure) continue;
        json request = std::move(parsed.message);
        prepare(request, session, voiceLeading);

        ResolvedRevisionPtr const before = session.current();
        if (request.is_object() && request.contains("operation")) {
            tonquill::CoreReply const reply = tonquill::handleRenderPerformanceRequest(request, session);
            require(reply.type == "performance_rendered" || reply.type == "performance_render_error",
                    "a render reply type");
            require(session.current() == before, "renders change nothing");
            continue;
        }
        tonquill::CoreReply const reply = tonquill::handleDocumentCommand(request, settings, session);
        checkReply(reply);
        checkInvariants(session);
        ResolvedRevisionPtr const after = session.current();
        if (reopenEachRevision && after != reopenedAt) {  // an unchanged revision was checked already
            checkReopens(session, settings);
            reopenedAt = after;
        }
        if (reply.type == "document_error") {
            require(after == before, "a failed command publishes nothing");
        } else if (reply.type == "document_revision") {
            std::uint64_t const expected = reply.payload["baseRevision"].is_null()
                                               ? (before ? before->revision + 1 : 0)
                                               : reply.payload["baseRevision"].get<std::uint64_t>() + 1;
            require(after->revision == expected && reply.payload["revision"] == expected,
                    "a change publishes the next revision number");
        } else if (reply.type == "document_rollback") {
            require(after == session.durable(), "a rollback returns to durable");
        } else {
            require(after == before, "reads and commits keep current");
        }
    }
    if (!reopenEachRevision && session.current() != reopenedAt) checkReopens(session, settings);
    return 0;
}

}  // namespace session_commands_harness
