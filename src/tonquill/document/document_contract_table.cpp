// The project-document contract text. Only schemaVersion, the read shapes, the defaults of
// rhythm, gesture and bassSplit, the read constraints and the read enums drive behaviour;
// the rest (older shapes, version features) is carried for reference.
#include "tonquill/document/document_contract.hpp"

namespace tonquill {

// The contract is a raw string literal, so the JSON needs no escaping. It is parsed only when
// first used, so a syntax error here shows up as a parse error from parseProjectDocumentContract,
// not at build time. "shapes" holds member-name lists for hasContractShape, and "versions" holds
// flags per schema version. "constraints" holds limit objects {minimum, maximum, step} and counts,
// read through readContractInt32 and readContractSize. "enums" holds the allowed texts for
// isContractEnumValue. Code finds every entry by its member name, so renaming a key changes what
// that code finds.
char const kProjectDocumentContractJson[] = R"json(
{
  "schemaVersion": 15,
  "shapes": {
    "topLevel": ["schemaVersion", "progression", "progressionLog", "key", "voicing", "rhythm", "gesture", "bassSplit", "clipSync", "clipIdentity"],
    "progression": ["input", "slots", "parseError"],
    "key": ["root", "mode", "minorScaleType", "transposeOffset", "autoKey"],
    "voicing": ["autoVoiceLeading", "allowBassChanges", "dropBass", "defaultStyle"],
    "rhythm": ["pattern", "customPattern", "presetId", "shift", "retriggerOnBlock", "legato", "swing"],
    "customRhythmPattern": ["lengthSteps", "events"],
    "preLengthCustomRhythmPattern": ["events"],
    "legacyRhythmPresetRef": ["id", "name", "revision"],
    "rhythmEvent": ["offset", "duration", "part", "velocity"],
    "swing": ["mode", "amount"],
    "gesture": ["newChordVelocity", "newChordAttack", "newChordAttackOrders", "newChordPresetId"],
    "legacyGesturePresetRef": ["source", "id", "name", "revision"],
    "attack": ["mode", "orderKinds", "roundRobinLength", "globalFollow", "timingBasis", "gate", "dynamic", "spread", "includeBass", "velocityRange", "velocityCurve", "rateContour", "velocityRateCurve"],
    "attackVelocityRange": ["minimum", "maximum"],
    "preVelocityRandomizationAttack": ["mode", "orderKinds", "roundRobinLength", "globalFollow", "timingBasis", "gate", "dynamic", "spread", "includeBass", "velocityCurve", "rateContour", "velocityRateCurve"],
    "preGlobalFollowAttack": ["mode", "orderKinds", "roundRobinLength", "timingBasis", "gate", "dynamic", "spread", "includeBass", "velocityCurve", "rateContour", "velocityRateCurve"],
    "preUnifiedAttack": ["mode", "direction", "alternateDirection", "roundRobinLength", "timingBasis", "gate", "dynamic", "spread", "includeBass", "velocityCurve", "rateContour", "velocityRateCurve"],
    "preRoundRobinToggleAttack": ["mode", "direction", "alternateDirection", "roundRobin", "roundRobinLength", "timingBasis", "gate", "dynamic", "spread", "includeBass", "velocityCurve", "rateContour", "velocityRateCurve"],
    "preRoundRobinLengthAttack": ["mode", "direction", "alternateDirection", "roundRobin", "timingBasis", "gate", "dynamic", "spread", "includeBass", "velocityCurve", "rateContour", "velocityRateCurve"],
    "preRoundRobinAttack": ["mode", "direction", "alternateDirection", "timingBasis", "gate", "dynamic", "spread", "includeBass", "velocityCurve", "rateContour", "velocityRateCurve"],
    "preRateCurveAttack": ["mode", "direction", "alternateDirection", "timingBasis", "gate", "dynamic", "spread", "includeBass", "velocityCurve"],
    "preAlternateDirectionAttack": ["mode", "direction", "timingBasis", "gate", "dynamic", "spread", "includeBass", "velocityCurve"],
    "legacyAttack": ["mode", "timingBasis", "gate", "dynamic", "spread", "includeBass", "velocityCurve"],
    "velocityCurve": ["start", "mid", "midPosition", "end", "firstBend", "secondBend"],
    "preMidPositionVelocityCurve": ["start", "mid", "end", "firstBend", "secondBend"],
    "legacyVelocityCurve": ["start", "end", "bend"],
    "legacyPerformance": ["velocity"],
    "attackOrderPage": ["order", "velocitySeed"],
    "preVelocityRandomizationAttackOrderPage": ["order"],
    "legacyAttackOrderPage": ["enabled", "order"],
    "legacyBassSplit": ["target", "trackName", "trackIndex"],
    "preModeBassSplit": ["target"],
    "bassSplit": ["target", "mode"],
    "clipSync": ["mode"],
    "legacyClipIdentity": ["mainClipId", "bassClipId", "mainTrackId", "bassTrackId", "destination", "sessionSlotIdx"],
    "clipIdentity": ["mainClipId", "bassClipId", "mainTrackId", "bassTrackId", "destination", "sessionSlotIdx", "ownerDeviceId", "mainClipFingerprint", "bassClipFingerprint", "mainClipStartTime"]
  },
  "versions": {
    "1": {"hasProgressionLog": false, "progressionHasParseError": false, "clipIdentityOptional": true, "hasGesture": false, "requiresExactRhythm": false},
    "2": {"hasProgressionLog": false, "progressionHasParseError": false, "clipIdentityOptional": true, "hasGesture": false, "requiresExactRhythm": false},
    "3": {"hasProgressionLog": true, "progressionHasParseError": false, "clipIdentityOptional": true, "hasGesture": false, "requiresExactRhythm": false},
    "4": {"hasProgressionLog": true, "progressionHasParseError": true, "clipIdentityOptional": true, "hasGesture": false, "requiresExactRhythm": false},
    "5": {"hasProgressionLog": true, "progressionHasParseError": true, "clipIdentityOptional": false, "hasGesture": true, "requiresExactRhythm": true, "legacyPerformance": true, "requiresSlotVelocity": false},
    "6": {"hasProgressionLog": true, "progressionHasParseError": true, "clipIdentityOptional": false, "hasGesture": true, "requiresExactRhythm": true, "legacyPerformance": false, "requiresSlotVelocity": true, "requiresAttack": false},
    "8": {"hasProgressionLog": true, "progressionHasParseError": true, "clipIdentityOptional": false, "hasGesture": true, "requiresExactRhythm": true, "legacyPerformance": false, "requiresSlotVelocity": true, "requiresAttack": true, "requiresAttackOrders": true, "usesGesture": true},
    "9": {"hasProgressionLog": true, "progressionHasParseError": true, "clipIdentityOptional": false, "hasGesture": true, "requiresExactRhythm": true, "legacyPerformance": false, "requiresSlotVelocity": true, "requiresAttack": true, "requiresAttackOrders": true, "usesGesture": true},
    "10": {"hasProgressionLog": true, "progressionHasParseError": true, "clipIdentityOptional": false, "hasGesture": true, "requiresExactRhythm": true, "legacyPerformance": false, "requiresSlotVelocity": true, "requiresAttack": true, "requiresAttackOrders": true, "usesGesture": true},
    "11": {"hasProgressionLog": true, "progressionHasParseError": true, "clipIdentityOptional": false, "hasGesture": true, "requiresExactRhythm": true, "legacyPerformance": false, "requiresSlotVelocity": true, "requiresAttack": true, "requiresAttackOrders": true, "usesGesture": true, "requiresGlobalFollow": true},
    "12": {"hasProgressionLog": true, "progressionHasParseError": true, "clipIdentityOptional": false, "hasGesture": true, "requiresExactRhythm": true, "legacyPerformance": false, "requiresSlotVelocity": true, "requiresAttack": true, "requiresAttackOrders": true, "usesGesture": true, "requiresGlobalFollow": true, "requiresPatternLength": true, "requiresGesturePresetState": true, "usesLegacyBassSplit": true, "usesLegacyClipIdentity": true},
    "13": {"hasProgressionLog": true, "progressionHasParseError": true, "clipIdentityOptional": false, "hasGesture": true, "requiresExactRhythm": true, "legacyPerformance": false, "requiresSlotVelocity": true, "requiresAttack": true, "requiresAttackOrders": true, "usesGesture": true, "requiresGlobalFollow": true, "requiresPatternLength": true, "requiresGesturePresetState": true, "usesLegacyBassSplit": false, "usesLegacyClipIdentity": false, "requiresBassClipFingerprint": false},
    "14": {"hasProgressionLog": true, "progressionHasParseError": true, "clipIdentityOptional": false, "hasGesture": true, "requiresExactRhythm": true, "legacyPerformance": false, "requiresSlotVelocity": true, "requiresAttack": true, "requiresAttackOrders": true, "usesGesture": true, "requiresGlobalFollow": true, "requiresPatternLength": true, "requiresGesturePresetState": true, "usesLegacyBassSplit": false, "usesLegacyClipIdentity": false, "requiresBassClipFingerprint": true, "requiresGestureVelocityRandomization": true, "usesScalarGestureVelocityVariation": true, "requiresBassSplitMode": true},
    "15": {"hasProgressionLog": true, "progressionHasParseError": true, "clipIdentityOptional": false, "hasGesture": true, "requiresExactRhythm": true, "legacyPerformance": false, "requiresSlotVelocity": true, "requiresAttack": true, "requiresAttackOrders": true, "usesGesture": true, "requiresGlobalFollow": true, "requiresPatternLength": true, "requiresGesturePresetState": true, "usesLegacyBassSplit": false, "usesLegacyClipIdentity": false, "requiresBassClipFingerprint": true, "requiresGestureVelocityRandomization": true, "requiresBassSplitMode": true, "usesPresetIds": true}
  },
  "defaults": {
    "bassSplit": {"mode": "migrate"},
    "rhythm": {"customPattern": null, "presetId": null, "retriggerOnBlock": false, "legato": false, "swing": {"mode": "swing16", "amount": 0}},
    "clipIdentity": {"mainClipId": null, "bassClipId": null, "mainTrackId": null, "bassTrackId": null, "destination": null, "sessionSlotIdx": -1, "ownerDeviceId": null, "mainClipFingerprint": null, "bassClipFingerprint": null, "mainClipStartTime": null},
    "gesture": {"newChordVelocity": 100, "newChordAttack": {"mode": "off", "orderKinds": ["up", "up", "up", "up", "up", "up", "up", "up"], "roundRobinLength": 1, "globalFollow": false, "timingBasis": "total", "gate": "hold", "dynamic": false, "spread": "1/64", "includeBass": true, "velocityRange": {"minimum": 100, "maximum": 100}, "velocityCurve": {"start": 100, "mid": 100, "midPosition": 50, "end": 100, "firstBend": 0, "secondBend": 0}, "rateContour": {"start": 50, "mid": 50, "midPosition": 50, "end": 50, "firstBend": 0, "secondBend": 0}, "velocityRateCurve": {"start": 100, "mid": 50, "midPosition": 50, "end": 0, "firstBend": 0, "secondBend": 0}}, "newChordAttackOrders": [{"order": [], "velocitySeed": 1}, {"order": [], "velocitySeed": 2}, {"order": [], "velocitySeed": 3}, {"order": [], "velocitySeed": 4}, {"order": [], "velocitySeed": 5}, {"order": [], "velocitySeed": 6}, {"order": [], "velocitySeed": 7}, {"order": [], "velocitySeed": 8}], "newChordPresetId": null}
  },
  "constraints": {
    "rhythmPattern": {"minimumStepCount": 1, "maximumStepCount": 16, "defaultStepCount": 16, "maximumEvents": 48},
    "rhythmEventVelocity": {"minimum": 1, "maximum": 100, "step": 1},
    "rhythmSwingAmount": {"minimum": 0, "maximum": 100, "step": 1},
    "attackVelocityCurveLevel": {"minimum": 0, "maximum": 200, "step": 5},
    "attackVelocityRange": {"minimum": 0, "maximum": 200, "step": 1},
    "scalarAttackVelocityVariation": {"minimum": 0, "maximum": 100, "step": 1},
    "attackVelocitySeed": {"minimum": 1, "maximum": 2147483647, "step": 1},
    "attackRateCurveLevel": {"minimum": 0, "maximum": 100, "step": 5},
    "attackCurveMidPosition": {"minimum": 10, "maximum": 90, "step": 5},
    "attackVelocityCurveBend": {"minimum": -100, "maximum": 100, "step": 5},
    "attackOrderPageCount": 8,
    "triggerProgram": {"schemaVersion": 6, "transportSchemaVersion": 3, "rowTypes": ["chord", "rest"], "gates": ["hold", "step"], "maximumRows": 128, "maximumPagesPerRow": 8, "maximumHitsPerRow": 16, "maximumNotesPerRow": 16, "maximumScheduledEventsPerBlock": 4096, "beatEpsilon": 0.0001, "midiNoteMinimum": 0, "midiNoteMaximum": 127, "timingCurvePointCount": 3, "timingBendPointCount": 2, "timingMidpointMinimum": 10, "timingMidpointMaximum": 90, "timingMidpointStep": 5, "timingBendMinimum": -100, "timingBendMaximum": 100, "timingBendStep": 5, "maximumOffsetMultiplier": 60, "maximumGestureVelocityMultiplier": 4, "maximumRhythmVelocityMultiplier": 1.27, "rhythmCycleBeatsMinimum": 0.25, "rhythmCycleBeatsMaximum": 4, "rhythmCycleBeatStep": 0.25}
  },
  "enums": {
    "bassSplitMode": ["duplicate", "migrate"],
    "clipSyncMode": ["off", "bound", "detached"],
    "clipDestination": ["session", "arrangement"],
    "attackMode": ["off", "advanced"],
    "preUnifiedAttackMode": ["off", "directional", "custom"],
    "attackDirection": ["up", "down"],
    "attackOrderKind": ["up", "down", "custom"],
    "gesturePresetSource": ["factory", "user"],
    "preAlternateDirectionAttackMode": ["off", "directional", "alternating", "custom"],
    "legacyAttackMode": ["off", "up", "down", "alternate", "custom"],
    "attackTimingBasis": ["total", "perNote"],
    "attackGate": ["hold", "step"],
    "attackSpread": ["1/256T", "1/256", "1/128T", "1/256D", "1/128", "1/64T", "1/128D", "1/64", "1/32T", "1/64D", "1/32", "1/16T", "1/32D", "1/16", "1/8T", "1/16D", "1/8", "1/4T", "1/8D", "1/4"],
    "rhythmSwingMode": ["swing8", "swing16"],
    "rhythmPart": ["bass", "middle", "top"]
  }
})json";

}  // namespace tonquill
