// Section updates: each replaces one or two sections and publishes with its fixed impact.
#include <stdexcept>

#include "tonquill/session/document_session.hpp"
#include "tonquill/session/progression_spelling.hpp"

namespace tonquill {

// Re-spells every non-rest slot's chord under the new key inside one locked change with harmony
// impact. Chords are rebuilt from each slot's original text, so one unparsable chord fails the
// whole change with document_key_failed and nothing is published.
DocumentMutationResult DocumentSession::setKey(std::shared_ptr<KeySection const> key,
                                               UserSettingsSection const& settings, std::uint64_t baseRevision,
                                               std::string const& transactionId) {
    // The mutation lock is held for the whole change, from picking the base to publishing, so two
    // changes cannot both build on the same base.
    std::lock_guard mutation(m_mutationMutex);
    ResolvedRevisionPtr base;
    // A failed open is returned as it is; on success base is the revision this change builds on.
    if (auto opened = beginMutation(baseRevision, transactionId, base); !opened.ok()) return opened;
    // The copy shares every section pointer with the base, so only sections reassigned below
    // become new objects; the revision patch and the footprint depend on that.
    ProjectDocument document = *base->document;
    try {
        // Edits go to a fresh copy because the base progression may be shared by kept revisions.
        auto progression = std::make_shared<ProgressionSection>(*document.progression);
        KeySection working = *key;
        std::vector<Chord> chords;
        // All chords are parsed before any slot is rewritten, and the second loop walks the same
        // non-rest slots in the same order. Example: slots [C, rest, G] give chords [C, G]; slot 0
        // takes chords[0] and slot 2 takes chords[1].
        for (auto const& slot : progression->slots) {
            if (slot.isRest) continue;
            auto chord = Chord::parse(slot.chord.original);
            if (!chord) throw std::runtime_error("Existing slot chord is invalid");
            chords.push_back(std::move(*chord));
        }
        // Detection runs only when autoKey turns from off to on; if it was already on, or is being
        // turned off, the given key is used unchanged.
        if (!document.key->autoKey && key->autoKey) detectDocumentKey(working, chords);
        std::size_t k = 0;
        for (auto& slot : progression->slots) {
            if (!slot.isRest) slot.chord = documentChordFromChord(chords[k++], working);
        }
        document.progression = std::move(progression);
        document.key = std::make_shared<KeySection const>(std::move(working));
    } catch (std::exception const& error) {
        return {nullptr, "document_key_failed", error.what()};
    }
    return replaceDocument(base, std::move(document), settings, transactionId, ChangeImpact::harmony);
}

// The progression is copied and re-ruled only when autoVoiceLeading flips; otherwise its pointer
// is kept and the reply carries no progressionPatch. Either way voicings and rows are resolved
// again.
DocumentMutationResult DocumentSession::setVoicingPolicy(std::shared_ptr<VoicingSection const> voicing,
                                                         UserSettingsSection const& settings,
                                                         std::uint64_t baseRevision, std::string const& transactionId) {
    std::lock_guard mutation(m_mutationMutex);
    ResolvedRevisionPtr base;
    if (auto opened = beginMutation(baseRevision, transactionId, base); !opened.ok()) return opened;
    ProjectDocument document = *base->document;
    if (voicing->autoVoiceLeading != document.voicing->autoVoiceLeading) {
        auto progression = std::make_shared<ProgressionSection>(*document.progression);
        applyAutoVoicingRule(progression->slots, voicing->autoVoiceLeading);
        document.progression = std::move(progression);
    }
    document.voicing = std::move(voicing);
    return replaceDocument(base, std::move(document), settings, transactionId, ChangeImpact::harmony);
}

// Common path for the plain setters: place edits a copy of the base document under the mutation
// lock, then the result is published with the caller's impact.
DocumentMutationResult DocumentSession::replaceSections(UserSettingsSection const& settings,
                                                        std::uint64_t baseRevision, std::string const& transactionId,
                                                        ChangeImpact impact,
                                                        std::function<void(ProjectDocument&)> const& place) {
    std::lock_guard mutation(m_mutationMutex);
    ResolvedRevisionPtr base;
    if (auto opened = beginMutation(baseRevision, transactionId, base); !opened.ok()) return opened;
    ProjectDocument document = *base->document;
    place(document);
    return replaceDocument(base, std::move(document), settings, transactionId, impact);
}

// Rhythm has performance impact: rows are recompiled against the base's voicings, which are
// reused.
DocumentMutationResult DocumentSession::setRhythm(std::shared_ptr<RhythmSection const> rhythm,
                                                  UserSettingsSection const& settings, std::uint64_t baseRevision,
                                                  std::string const& transactionId) {
    return replaceSections(settings, baseRevision, transactionId, ChangeImpact::performance,
                           [&](ProjectDocument& d) { d.rhythm = std::move(rhythm); });
}

// No impact: the new revision reuses the base's voicings and plan. The lambda moves from the
// captured parameter, which outlives the call to place.
DocumentMutationResult DocumentSession::setGestureDefaults(std::shared_ptr<GestureSection const> gesture,
                                                           UserSettingsSection const& settings,
                                                           std::uint64_t baseRevision,
                                                           std::string const& transactionId) {
    return replaceSections(settings, baseRevision, transactionId, ChangeImpact::none,
                           [&](ProjectDocument& d) { d.gesture = std::move(gesture); });
}

DocumentMutationResult DocumentSession::setBassSplit(std::shared_ptr<BassSplitSection const> bassSplit,
                                                     UserSettingsSection const& settings, std::uint64_t baseRevision,
                                                     std::string const& transactionId) {
    return replaceSections(settings, baseRevision, transactionId, ChangeImpact::none,
                           [&](ProjectDocument& d) { d.bassSplit = std::move(bassSplit); });
}

DocumentMutationResult DocumentSession::setClipSync(std::shared_ptr<ClipSyncSection const> clipSync,
                                                    UserSettingsSection const& settings, std::uint64_t baseRevision,
                                                    std::string const& transactionId) {
    return replaceSections(settings, baseRevision, transactionId, ChangeImpact::none,
                           [&](ProjectDocument& d) { d.clipSync = std::move(clipSync); });
}

DocumentMutationResult DocumentSession::updateProgressionLog(std::shared_ptr<ProgressionLog const> progressionLog,
                                                             UserSettingsSection const& settings,
                                                             std::uint64_t baseRevision,
                                                             std::string const& transactionId) {
    return replaceSections(settings, baseRevision, transactionId, ChangeImpact::none,
                           [&](ProjectDocument& d) { d.progressionLog = std::move(progressionLog); });
}

// Both sections are replaced in one revision, so a single number and reply cover the pair.
DocumentMutationResult DocumentSession::setClipState(std::shared_ptr<ClipSyncSection const> clipSync,
                                                     std::shared_ptr<BassSplitSection const> bassSplit,
                                                     UserSettingsSection const& settings, std::uint64_t baseRevision,
                                                     std::string const& transactionId) {
    return replaceSections(settings, baseRevision, transactionId, ChangeImpact::none, [&](ProjectDocument& d) {
        d.clipSync = std::move(clipSync);
        d.bassSplit = std::move(bassSplit);
    });
}

}  // namespace tonquill
