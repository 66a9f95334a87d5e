/*
 * Maps each suggestion category to its lowercase text id. The fallback after the switch is reached
 * only for a value outside the seven named categories.
 */
#include "tonquill/generation/suggestions/types.hpp"

namespace tonquill {

std::string_view categoryId(SuggestionCategory category) {
    switch (category) {
        case SuggestionCategory::Smart: return "smart";
        case SuggestionCategory::Diatonic: return "diatonic";
        case SuggestionCategory::SecondaryDominant: return "secondary_dominant";
        case SuggestionCategory::ModalInterchange: return "modal_interchange";
        case SuggestionCategory::TritoneSub: return "tritone_sub";
        case SuggestionCategory::DiminishedApproach: return "diminished_approach";
        case SuggestionCategory::ChromaticMediant: return "chromatic_mediant";
    }
    return "unknown";
}

}  // namespace tonquill
