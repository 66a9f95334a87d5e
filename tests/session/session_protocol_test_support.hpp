// Builders for the document command and render tests: command envelopes as the bridge parses
// them, document states with chosen slots, and a session restored from one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"
#include "tonquill/document/project_document.hpp"
#include "tonquill/document/user_settings_section.hpp"
#include "tonquill/session/document_command_protocol.hpp"
#include "tonquill/session/document_session.hpp"

namespace tonquill::testing {

using nlohmann::json;

// Written and parsed again, so numbers carry the types the bridge's parser gives them.
inline json asParsed(json const& value) { return json::parse(value.dump()); }

inline json readEnvelope(std::string const& id, json command) {
    return asParsed({{"schemaVersion", 1}, {"transactionId", id}, {"command", std::move(command)}});
}

inline json mutationEnvelope(std::string const& id, std::uint64_t base, json command) {
    return asParsed({{"schemaVersion", 1}, {"transactionId", id}, {"baseRevision", base}, {"command", std::move(command)}});
}

inline DocumentSlot protocolChordSlot(std::string const& id, std::string symbol) {
    DocumentSlot slot;
    slot.id = id;
    slot.type = "chord";
    slot.chord.original = std::move(symbol);
    slot.lockState = "none";
    slot.attackOrders.assign(8, AttackOrderPage{});
    return slot;
}

inline DocumentSlot protocolRestSlot(std::string const& id) {
    DocumentSlot slot;
    slot.id = id;
    slot.type = "rest";
    slot.isRest = true;
    slot.lockState = "none";
    return slot;
}

// The initial document with the given slots (ids s0, s1, ...; "r" makes a rest) and key.
inline json documentStateWith(std::vector<std::string> const& symbols, std::string const& root = "C",
                              bool autoKey = false) {
    ProjectDocument document = makeInitialProjectDocument();
    auto progression = std::make_shared<ProgressionSection>();
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        std::string const id = "s" + std::to_string(i);
        progression->slots.push_back(symbols[i] == "r" ? protocolRestSlot(id) : protocolChordSlot(id, symbols[i]));
        progression->input += (i ? " " : "") + symbols[i];
    }
    document.progression = std::move(progression);
    auto key = std::make_shared<KeySection>(*document.key);
    key->root = root;
    key->autoKey = autoKey;
    document.key = std::move(key);
    return projectDocumentToJson(document);
}

// count chord slots cycling through a I-vi-IV-V progression.
inline std::vector<std::string> cycledSymbols(std::size_t count) {
    static char const* const kCycle[] = {"C", "Am7", "Fmaj7", "G7"};
    std::vector<std::string> symbols;
    for (std::size_t i = 0; i < count; ++i) symbols.emplace_back(kCycle[i % 4]);
    return symbols;
}

inline UserSettingsSection protocolSettings() { return {"fifths", true, true}; }

// A session and the settings its commands run under, with helpers that send commands.
struct ProtocolSession {
    explicit ProtocolSession(std::shared_ptr<RevisionCompiler> compiler = nullptr,
                             std::size_t budget = kUnsettledHistoryBudgetBytes)
        : session(std::move(compiler), budget) {}

    DocumentSession session;
    UserSettingsSection settings = protocolSettings();
    int nextId = 0;

    std::string freshId() { return "t" + std::to_string(nextId++); }

    CoreReply send(json const& request) { return handleDocumentCommand(request, settings, session); }

    CoreReply restore(json const& documentState) {
        return send(readEnvelope(freshId(), {{"type", "restore_project_snapshot"}, {"documentState", documentState}}));
    }

    CoreReply change(std::uint64_t base, json command) {
        return send(mutationEnvelope(freshId(), base, std::move(command)));
    }

    CoreReply view() { return send(readEnvelope(freshId(), {{"type", "get_document_view"}})); }

    std::uint64_t currentRevision() const { return session.current()->revision; }
};

// Fails the test with the reply when it is not of the expected type.
inline void expectReplyType(CoreReply const& reply, std::string const& type) {
    EXPECT_EQ(reply.type, type) << reply.payload.dump();
}

}  // namespace tonquill::testing
