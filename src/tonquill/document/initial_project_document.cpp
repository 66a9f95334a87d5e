// The default document of a new project, built from the contract's defaults.
#include <memory>

#include "tonquill/document/document_contract.hpp"
#include "tonquill/document/json_read.hpp"
#include "tonquill/document/project_document.hpp"

namespace tonquill {

using nlohmann::json;

ProjectDocument makeInitialProjectDocument() {
    // Only the schema version, the rhythm defaults, the gesture defaults and the bass split mode
    // come from the contract. The key, the voicing, the rhythm pattern and shift, and the bass
    // split target are fixed here.
    json const& contract = projectDocumentContract();
    json const& defaults = contract.at("defaults");
    json const& gestureDefaults = defaults.at("gesture");
    json const& rhythmDefaults = defaults.at("rhythm");

    ProjectDocument document;
    // Taken from the same contract value that projectDocumentFromJson compares against, so a
    // written initial document reads back without the schema error.
    document.schemaVersion = readContractInt32(contract.at("schemaVersion"));
    // Both start empty: no slots, no parse error and no log entries.
    document.progression = std::make_shared<ProgressionSection const>();
    document.progressionLog = std::make_shared<ProgressionLog const>();
    // In aggregate order: root "C", mode "major", minorScaleType "natural", transposeOffset 0 and
    // autoKey true.
    document.key = std::make_shared<KeySection const>(KeySection{"C", "major", "natural", 0, true});
    document.voicing = std::make_shared<VoicingSection const>(VoicingSection{false, false, false, "closed"});

    RhythmSection rhythm;
    rhythm.pattern = "none";
    rhythm.shift = 0;
    // An absent or null "presetId" in the contract defaults gives none. The other rhythm members
    // are required and throw the library's errors if they are missing.
    rhythm.presetId = readOptionalString(rhythmDefaults, "presetId");
    rhythm.retriggerOnBlock = rhythmDefaults.at("retriggerOnBlock").get<bool>();
    rhythm.legato = rhythmDefaults.at("legato").get<bool>();
    rhythm.swing.mode = rhythmDefaults.at("swing").at("mode").get<std::string>();
    rhythm.swing.amount = readJsonInt32(rhythmDefaults.at("swing").at("amount"));
    document.rhythm = std::make_shared<RhythmSection const>(std::move(rhythm));

    GestureSection gesture;
    // These are the same readers gestureSectionFromJson uses, but there is no empty-value
    // shortcut, so the contract must spell out every required member.
    gesture.newChordVelocity = readJsonInt32(gestureDefaults.at("newChordVelocity"));
    gesture.newChordAttack = documentAttackFromJson(gestureDefaults.at("newChordAttack"));
    gesture.newChordAttackOrders = documentAttackOrdersFromJson(gestureDefaults.at("newChordAttackOrders"));
    gesture.newChordPresetId = readOptionalString(gestureDefaults, "newChordPresetId");
    document.gesture = std::make_shared<GestureSection const>(std::move(gesture));

    BassSplitSection bassSplit;
    bassSplit.target = "off";
    bassSplit.mode = defaults.at("bassSplit").at("mode").get<std::string>();
    document.bassSplit = std::make_shared<BassSplitSection const>(std::move(bassSplit));
    document.clipSync = makeDefaultClipSyncSection();
    return document;
}

}  // namespace tonquill
