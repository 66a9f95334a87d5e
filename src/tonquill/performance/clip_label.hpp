// Labels of the main and bass clips of a rendered phrase ("TQ [Dm7 Rest G7]").
// Made by the phrase renderer before it renders.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tonquill/document/project_document.hpp"
#include "tonquill/document/user_settings_section.hpp"

namespace tonquill {

struct TriggerRow;

// Bodies longer than this many bytes are cut.
inline constexpr std::size_t kClipLabelBodyLimit = 96;
// A cut body keeps at most this many bytes before its "...".
inline constexpr std::size_t kClipLabelCutLength = 93;

// prefix + " [" + body + "]"; an empty body reads "Empty"; a body over 96 bytes is cut to its
// first 93 bytes (backing off to the start of a UTF-8 sequence the cut would split), trailing
// white space removed, then "..." appended.
std::string finishClipLabel(std::string_view prefix, std::string_view body);

// "TQ [...]": per slot "Rest" or the chord as the user wrote it, separated by blanks.
std::string makeMainClipLabel(ProjectDocument const& document);

// "TQ Bass [...]": per slot "Rest" or the name of the row's lowest page-0 pitch class, in the
// spelling the settings prefer. Throws std::runtime_error "Bass clip label is missing a
// resolved row" when a chord slot has no row or its row has no gesture page.
std::string makeBassClipLabel(ProjectDocument const& document, TriggerRow const* rows, std::size_t rowCount,
                              UserSettingsSection const& settings);

}  // namespace tonquill
