// Fuzzes the document session with a progression text and a script of slot edits, key changes,
// generated progressions, commits and rollbacks, one per line. After every call the published
// revision must have unique slot ids, one row per slot and durable no newer than current.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "tonquill/session/document_session.hpp"

namespace {

using namespace tonquill;

// Every session call in this target uses these same settings.
UserSettingsSection const kSettings{"fifths", true, true};

// Aborts unless current and durable both exist, durable is no newer than current, the plan has one
// row per slot, and every slot id is present, non-empty and unique.
void checkSession(DocumentSession const& session) {
    auto const current = session.current();
    auto const durable = session.durable();
    if (!current || !durable || durable->revision > current->revision) std::abort();
    auto const& slots = current->document->progression->slots;
    if (current->plan->rows.size() != slots.size()) std::abort();
    std::unordered_set<std::string> ids;
    for (auto const& slot : slots) {
        if (!slot.id || slot.id->empty() || !ids.insert(*slot.id).second) std::abort();
    }
}

// Maps the word's first byte onto an existing slot by modulo, so arbitrary text still targets a
// real slot: 'a' (97) with 3 slots picks index 1. With no slots or an empty word, the word itself
// is returned, which may name no slot. A slot without an id gives "".
std::string slotIdAt(DocumentSession const& session, std::string const& word) {
    auto const& slots = session.current()->document->progression->slots;
    if (slots.empty() || word.empty()) return word;
    return slots[static_cast<unsigned char>(word[0]) % slots.size()].id.value_or("");
}

// The line's first character selects the operation, and the rest is split into word and arg. Each
// call bases its change on the current revision and takes a fresh transaction id, "t1", "t2" and
// so on.
DocumentMutationResult runLine(DocumentSession& session, std::string const& line, int& transaction) {
    std::istringstream in(line.size() > 1 ? line.substr(1) : std::string());
    std::string word;
    std::string arg;
    in >> word >> arg;
    auto const base = session.current()->revision;
    std::string const id = "t" + std::to_string(++transaction);
    auto edit = [&](SlotEdit e) { return session.applySlotEdits({e}, nullptr, nullptr, nullptr, kSettings, base, id); };
    std::string const slot = slotIdAt(session, word);
    switch (line.empty() ? ' ' : line[0]) {
        case 't': return session.replaceProgressionText(line.substr(1), false, std::nullopt, nullptr, nullptr, nullptr,
                                                        kSettings, base, id);
        case 'i': {
            DocumentSlot inserted;
            // An empty arg inserts a rest; otherwise arg becomes the chord text. Both kinds get
            // eight attack order pages.
            inserted.type = arg.empty() ? "rest" : "chord";
            inserted.isRest = arg.empty();
            inserted.chord.original = arg;
            inserted.attackOrders.assign(8, AttackOrderPage{});
            // The insert position is the word's first byte mod 6, so '7' (55) gives 1; an empty
            // word inserts at 0.
            return edit(InsertSlotEdit{word.empty() ? 0 : static_cast<unsigned char>(word[0]) % 6u, inserted});
        }
        case 'r': return edit(RemoveSlotsEdit{{slot}});
        case 'c': return edit(SetSlotChordEdit{slot, arg});
        // Unreadable numbers read as 0 through strtod and atoi, so text arguments exercise zero
        // durations and velocities.
        case 'd': return edit(SetSlotDurationEdit{{slot}, std::strtod(arg.c_str(), nullptr)});
        case 'v': return edit(SetSlotVelocityEdit{{slot}, std::atoi(arg.c_str())});
        case 'l': return edit(SetSlotLockEdit{{slot}, arg});
        case 'k': {
            // The current key section is copied before it is changed, so the published key itself
            // is not modified.
            auto key = std::make_shared<KeySection>(*session.current()->document->key);
            key->root = word;
            key->autoKey = arg == "auto";
            return session.setKey(key, kSettings, base, id);
        }
        case 'g': {
            std::vector<std::optional<std::string>> items;
            // Every token after the first character becomes an item, and "r" stands for an empty
            // item.
            for (std::istringstream tokens(line.substr(1)); tokens >> word;) {
                items.push_back(word == "r" ? std::nullopt : std::optional<std::string>(word));
            }
            return session.applyGeneratedProgression(items, session.current()->document->key, kSettings, base, id);
        }
        // Commit and rollback return an empty result, so the caller's revision-number check is
        // skipped for them.
        case 'C': session.markDurable(base, session.current()->transactionId); return {};
        case 'B': session.rollbackFrom(base, session.current()->transactionId); return {};
        default: return {};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // Inputs over 4096 bytes are skipped.
    if (size > 4096) return 0;
    std::string const input(reinterpret_cast<char const*>(data), size);
    DocumentSession session(nullptr, std::size_t{1} << 20);
    nlohmann::json document = projectDocumentToJson(makeInitialProjectDocument());
    // Every run starts from the initial project document restored as a snapshot; if that restore
    // fails, the run aborts.
    if (!session.restoreProjectSnapshot(document, kSettings, "restore").ok()) std::abort();
    std::istringstream lines(input);
    int transaction = 0;
    int count = 0;
    // At most 24 lines are run.
    for (std::string line; std::getline(lines, line) && count < 24; ++count) {
        auto const before = session.current();
        try {
            auto const result = runLine(session, line, transaction);
            // A published revision must be exactly one above the revision current before the line.
            if (result.revision && result.revision->revision != before->revision + 1) std::abort();
        } catch (std::runtime_error const&) {
            // replaceProgressionText lets the slot rebuild's errors leave the call
            if (session.current() != before) std::abort();
        }
        // The session is checked after every line, including lines that failed or did nothing.
        checkSession(session);
    }
    return 0;
}
