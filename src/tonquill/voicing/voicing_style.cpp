/*
 * Lookups into the style table: parsing text by id or alias, reading a style's id, name and
 * description, and listing offered styles in table order, either all of them or those that suit a
 * chord's interval count.
 */
#include "tonquill/voicing/voicing_style.hpp"

#include "tonquill/voicing/style_definition.hpp"

namespace tonquill {

std::optional<VoicingStyle> parseVoicingStyle(std::string_view text) {
    // Rows are tried in table order with the id before the aliases, so the first matching row
    // wins; empty alias entries never match.
    for (StyleDefinition const& row : styleDefinitions()) {
        if (row.id == text) return row.style;
        for (std::string_view alias : row.aliases) {
            if (!alias.empty() && alias == text) return row.style;
        }
    }
    return std::nullopt;
}

std::string_view voicingStyleId(VoicingStyle style) { return styleDefinition(style).id; }

std::string_view voicingStyleName(VoicingStyle style) { return styleDefinition(style).name; }

std::string_view voicingStyleDescription(VoicingStyle style) { return styleDefinition(style).description; }

std::vector<VoicingStyle> const& voicingStyleOrder() {
    // Built once, on first call, from the table rows marked offered.
    static std::vector<VoicingStyle> const order = [] {
        std::vector<VoicingStyle> offered;
        for (StyleDefinition const& row : styleDefinitions()) {
            if (row.offered) offered.push_back(row.style);
        }
        return offered;
    }();
    return order;
}

std::vector<VoicingStyle> relevantVoicingStyles(std::vector<int> const& intervals) {
    std::vector<VoicingStyle> relevant;
    for (StyleDefinition const& row : styleDefinitions()) {
        // A row counts when it is offered and the chord has at least offeredFromIntervals
        // intervals.
        if (row.offered && intervals.size() >= row.offeredFromIntervals) relevant.push_back(row.style);
    }
    return relevant;
}

}  // namespace tonquill
