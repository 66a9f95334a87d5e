// The project document: a schema number and one shared immutable section per section, with its
// JSON reader, writer and initial document; used by the session, renderer and trigger compiler.
#pragma once

#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "tonquill/document/bass_split_section.hpp"
#include "tonquill/document/clip_sync_section.hpp"
#include "tonquill/document/gesture_section.hpp"
#include "tonquill/document/key_section.hpp"
#include "tonquill/document/progression_section.hpp"
#include "tonquill/document/rhythm_section.hpp"
#include "tonquill/document/voicing_section.hpp"

namespace tonquill {

// A changed document is a new value that shares its unchanged sections; pointer identity tells
// which sections changed. Every pointer of a document handed around is non-empty.
struct ProjectDocument {
    std::int32_t schemaVersion = 0;
    std::shared_ptr<ProgressionSection const> progression;
    std::shared_ptr<ProgressionLog const> progressionLog;
    std::shared_ptr<KeySection const> key;
    std::shared_ptr<VoicingSection const> voicing;
    std::shared_ptr<RhythmSection const> rhythm;
    std::shared_ptr<GestureSection const> gesture;
    std::shared_ptr<BassSplitSection const> bassSplit;
    std::shared_ptr<ClipSyncSection const> clipSync;
};

// Reads a schema-15 document. Throws "DocumentSession requires the current project schema" for
// a non-object or another schema number; otherwise the sections are read in document order and
// the first failing section's exception (or the JSON library's error) propagates.
ProjectDocument projectDocumentFromJson(nlohmann::json const& value);

// Writes the ten top-level members, "clipIdentity" always as the empty placeholder block.
nlohmann::json projectDocumentToJson(ProjectDocument const& document);

// The default document of a new project, from the contract's schema number and defaults.
ProjectDocument makeInitialProjectDocument();

}  // namespace tonquill
