// Fixtures of the session tests: stored documents, a counting (and optionally blocking) revision
// compiler, and the peer that publishes around the mutation mutex and reads the history.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tonquill/document/project_document.hpp"
#include "tonquill/document/user_settings_section.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/session/document_session.hpp"

namespace tonquill {

// Test peer declared a friend by DocumentSession.
class DocumentSessionTestAccess {
public:
    // Publishes a revision as a path without the mutation mutex would.
    static void publishAround(DocumentSession& session, ResolvedRevisionPtr revision) {
        // Takes only the state mutex, so it can run while a mutation holds the mutation mutex;
        // that is the window the staleness checks must catch.
        std::lock_guard lock(session.m_stateMutex);
        session.m_current = revision;
        // Appends a history entry holding the revision number, its transaction id and the resolved
        // revision itself.
        session.m_history.push_back({revision->revision, revision->transactionId, revision});
    }
    static std::size_t historySize(DocumentSession const& session) {
        std::lock_guard lock(session.m_stateMutex);
        return session.m_history.size();
    }
    // Counts the history entries that still hold a resolved revision; entries whose resolved
    // pointer is empty are skipped.
    static std::size_t wholeEntries(DocumentSession const& session) {
        std::lock_guard lock(session.m_stateMutex);
        std::size_t whole = 0;
        for (auto const& entry : session.m_history) whole += entry.resolved ? 1 : 0;
        return whole;
    }
};

namespace testing {

// Same values as protocolSettings; every fixture call and test runs under them.
inline UserSettingsSection settings() { return {"fifths", true, true}; }

// An empty id leaves slot.id unset so the session assigns one. chordSlots relies on this, and the
// tests then see ids s0, s1 and so on, and the next free id for an appended slot.
inline DocumentSlot chordSlot(std::string symbol, std::string id = "", double duration = 4.0) {
    DocumentSlot slot;
    if (!id.empty()) slot.id = std::move(id);
    slot.type = "chord";
    slot.chord.original = std::move(symbol);
    slot.duration = duration;
    slot.lockState = "none";
    slot.attackOrders.assign(8, AttackOrderPage{});
    return slot;
}

// Unlike chordSlot it sets no attack orders, since a rest has none.
inline DocumentSlot restSlot(std::string id = "", double duration = 4.0) {
    DocumentSlot slot;
    if (!id.empty()) slot.id = std::move(id);
    slot.type = "rest";
    slot.isRest = true;
    slot.duration = duration;
    slot.lockState = "none";
    return slot;
}

// A custom pattern with a hit on each of its 16 steps, on all three parts.
inline RhythmSection sixteenStepRhythm() {
    // 16 steps times three parts gives 48 events.
    RhythmSection rhythm;
    rhythm.pattern = "custom";
    CustomRhythmPattern pattern{16, {}};
    for (std::int32_t step = 0; step < 16; ++step) {
        for (char const* part : {"bass", "middle", "top"}) pattern.events.push_back({step, 1, part, 90});
    }
    rhythm.customPattern = std::move(pattern);
    return rhythm;
}

// An advanced attack that strums through 8 pages.
inline AttackSpec eightPageAttack() {
    AttackSpec attack;
    attack.fullForm = true;
    attack.mode = "advanced";
    attack.orderKinds.assign(8, "up");
    attack.roundRobinLength = 8;
    attack.spread = "1/16";
    return attack;
}

// Defaults describe C major, closed style, with auto key and auto voice-leading off. An unset
// rhythm keeps the initial document's rhythm section.
struct DocumentOptions {
    std::optional<RhythmSection> rhythm;
    bool autoVoiceLeading = false;
    std::string style = "closed";
    bool autoKey = false;
    std::string root = "C";
    std::string mode = "major";
};

// Rebuilds progression.input from the slots, with chord symbols joined by single spaces and "r"
// for a rest. For example, C, a rest and G give "C r G".
inline ProjectDocument documentWith(std::vector<DocumentSlot> slots, DocumentOptions const& options = {}) {
    ProjectDocument document = makeInitialProjectDocument();
    auto progression = std::make_shared<ProgressionSection>();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Input starts empty, so this adds a space before every slot but the first.
        if (!progression->input.empty() || i > 0) progression->input += ' ';
        progression->input += slots[i].isRest ? std::string("r") : slots[i].chord.original;
    }
    for (auto& slot : slots) {
        // Only chord slots without their own style take the option's style; rests keep none.
        if (!slot.isRest && !slot.voicingStyle) slot.voicingStyle = options.style;
    }
    progression->slots = std::move(slots);
    document.progression = std::move(progression);
    // Sections are held through shared pointers, so each one is copied before it is changed rather
    // than altered in place.
    auto voicing = std::make_shared<VoicingSection>(*document.voicing);
    voicing->autoVoiceLeading = options.autoVoiceLeading;
    voicing->defaultStyle = options.style;
    document.voicing = std::move(voicing);
    auto key = std::make_shared<KeySection>(*document.key);
    key->root = options.root;
    key->mode = options.mode;
    key->autoKey = options.autoKey;
    document.key = std::move(key);
    if (options.rhythm) document.rhythm = std::make_shared<RhythmSection const>(*options.rhythm);
    return document;
}

inline nlohmann::json documentJson(std::vector<DocumentSlot> slots, DocumentOptions const& options = {}) {
    return projectDocumentToJson(documentWith(std::move(slots), options));
}

inline std::vector<DocumentSlot> chordSlots(std::vector<std::string> const& symbols) {
    std::vector<DocumentSlot> slots;
    for (auto const& symbol : symbols) slots.push_back(chordSlot(symbol));
    return slots;
}

// The production steps with call counters and a hook run before each voicing search.
class CountingCompiler final : public RevisionCompiler {
public:
    // Counts the call, then runs the hook before delegating. A blocking hook therefore holds the
    // caller at the start of the voicing step, before any work is done.
    ResolvedVoicings resolveVoicings(ProjectDocument const& document, UserSettingsSection const& s,
                                     VoicerPortSessionState* state) override {
        ++voicingCalls;
        if (beforeVoicing) beforeVoicing();
        return m_compiler.resolveVoicings(document, s, state);
    }
    ResolvedPerformancePlan compileRows(ProjectDocument const& document, UserSettingsSection const& s,
                                        ResolvedVoicings const& voicings, bool rhythmEnabled) override {
        ++rowCalls;
        return m_compiler.compileRows(document, s, voicings, rhythmEnabled);
    }

    // Atomic because a worker thread increments them while the test thread may read them.
    std::atomic<int> voicingCalls{0};
    std::atomic<int> rowCalls{0};
    // A plain std::function, set by the test thread before the worker starts and cleared only
    // after the worker is joined.
    std::function<void()> beforeVoicing;

private:
    PerformancePlanCompiler m_compiler;
};

// A session over a counting compiler, restored from the slots as revision 0.
struct SessionFixture {
    // Restores the slots as revision 0 under transaction "t0" and throws if that fails. It then
    // zeroes the counters so tests see only their own compiler calls.
    explicit SessionFixture(std::vector<DocumentSlot> slots, DocumentOptions const& options = {},
                            std::size_t budget = kUnsettledHistoryBudgetBytes)
        : compiler(std::make_shared<CountingCompiler>()), session(compiler, budget) {
        auto const result = session.restoreProjectSnapshot(documentJson(std::move(slots), options), settings(), "t0");
        if (!result.ok()) throw std::runtime_error("fixture restore failed: " + result.message);
        compiler->voicingCalls = 0;
        compiler->rowCalls = 0;
    }

    ResolvedRevisionPtr current() const { return session.current(); }
    std::uint64_t base() const { return session.current()->revision; }
    // Pre-increment, so the first edit uses "t1" and never collides with the restore's "t0".
    std::string nextId() { return "t" + std::to_string(++transactions); }
    std::vector<DocumentSlot> const& slots() const { return session.current()->document->progression->slots; }

    // Bases on the current revision, so an edit is never stale unless another thread publishes
    // first; no key, voicing or rhythm section is passed.
    DocumentMutationResult edit(std::vector<SlotEdit> edits) {
        return session.applySlotEdits(edits, nullptr, nullptr, nullptr, settings(), base(), nextId());
    }
    DocumentMutationResult text(std::string const& text, bool reset = false) {
        return session.replaceProgressionText(text, reset, std::nullopt, nullptr, nullptr, nullptr, settings(), base(),
                                              nextId());
    }

    // Declared before session, so it is built first and the session's initializer receives a live
    // compiler; swapping the two declarations would pass an empty pointer.
    std::shared_ptr<CountingCompiler> compiler;
    DocumentSession session;
    int transactions = 0;
};

// Rests show as "r", matching the token documentWith writes into the input text.
inline std::vector<std::string> symbolsOf(std::vector<DocumentSlot> const& slots) {
    std::vector<std::string> out;
    for (auto const& slot : slots) out.push_back(slot.isRest ? "r" : slot.chord.original);
    return out;
}

// A slot without an id shows as an empty string.
inline std::vector<std::string> idsOf(std::vector<DocumentSlot> const& slots) {
    std::vector<std::string> out;
    for (auto const& slot : slots) out.push_back(slot.id.value_or(""));
    return out;
}

}  // namespace testing
}  // namespace tonquill
