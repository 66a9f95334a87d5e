/*
 * Chooses which harmonic plans a chord gets in a style, and builds a single plan by name.
 * collectStylePlans tries three stages in order: the style's first-stage builder, then its layer
 * descriptors, then its plan templates. It stops at the first stage that yields any plan, and with
 * firstOnly it stops after the first plan. buildStylePlans and buildFirstStylePlan wrap it.
 * buildStylePlanVariant looks a name up across the same stages and builds only that plan.
 */
#include "tonquill/voicing/plan_selection.hpp"

#include <algorithm>
#include <utility>

#include "tonquill/theory/voicing_semantic_contract.hpp"
#include "tonquill/voicing/anthem_plan.hpp"
#include "tonquill/voicing/chord_tones.hpp"
#include "tonquill/voicing/guide_color_plan.hpp"
#include "tonquill/voicing/kenny_barron_plan.hpp"
#include "tonquill/voicing/style_definition.hpp"
#include "tonquill/voicing/style_layer_descriptors.hpp"
#include "tonquill/voicing/style_layer_plan.hpp"
#include "tonquill/voicing/template_plans.hpp"

namespace tonquill {
namespace {

// Required tones other than the root decide which anthem variant suits the chord.
bool prefersDenseAnthem(VoicingSemanticContract const& contract) {
    auto const required = std::count_if(contract.tones.begin(), contract.tones.end(), [](SemanticTone const& tone) {
        return tone.required && tone.category != kToneCategoryRoot;
    });
    // Required root, third, seventh, ninth and thirteenth give 4, so the dense variant is tried
    // first. Required root, third and seventh give 2, so the full variant comes first.
    return required >= 4;
}

// With `firstOnly` no plan is built after the first one found.
void appendAnthemPlans(Chord const& chord, bool firstOnly, std::vector<HarmonicPlan>& plans) {
    VoicingSemanticContract const contract = deriveVoicingSemanticContract(chord.quality);
    bool const dense = prefersDenseAnthem(contract);
    if (auto first = buildAnthemPlan(contract, dense)) plans.push_back(std::move(*first));
    // If the preferred variant declines, firstOnly still lets the other variant be tried.
    if (firstOnly && !plans.empty()) return;
    // The other variant only when it sounds different from what is already kept.
    if (auto second = buildAnthemPlan(contract, !dense)) {
        std::vector<int> const shape = planShape(*second);
        bool const duplicate = std::any_of(plans.begin(), plans.end(), [&](HarmonicPlan const& kept) {
            // Plans are compared by planShape, so variants whose lanes stack to the same offsets
            // count as duplicates despite different names or lanes.
            return planShape(kept) == shape;
        });
        if (!duplicate) plans.push_back(std::move(*second));
    }
}

void appendFirstStage(Chord const& chord, VoicingStyle style, bool firstOnly, std::vector<HarmonicPlan>& plans) {
    // A style with no first-stage plan adds nothing here, which leaves the later stages to run.
    switch (styleDefinition(style).plans.first) {
        case StyleFirstPlan::None:
            break;
        case StyleFirstPlan::KennyBarron:
            if (auto plan = buildKennyBarronPlan(chord)) plans.push_back(std::move(*plan));
            break;
        case StyleFirstPlan::GuideColorSimple:
            if (auto plan = buildGuideColorSimplePlan(chord)) plans.push_back(std::move(*plan));
            break;
        case StyleFirstPlan::AnthemVariants:
            appendAnthemPlans(chord, firstOnly, plans);
            break;
    }
}

// The style's plans in selection order into `plans`: its first stage, else its layer plans, else
// its template plans. With `firstOnly` only the first, building none after it.
void collectStylePlans(Chord const& chord, VoicingStyle style, bool firstOnly, std::vector<HarmonicPlan>& plans) {
    appendFirstStage(chord, style, firstOnly, plans);
    // Any first-stage plan ends collection, so layer and template plans are never mixed in with
    // it.
    if (!plans.empty()) return;

    for (StyleLayerDescriptor const& descriptor : styleLayerDescriptors(style)) {
        if (auto plan = buildStyleLayerPlan(descriptor, chord, style)) {
            plans.push_back(std::move(*plan));
            if (firstOnly) return;
        }
    }
    // Templates run only when no descriptor built a plan.
    if (!plans.empty()) return;

    ChordToneAnalysis const analysis = analyzeChordTones(chord.quality, chord.quality.symbol);
    for (PlanTemplate const& planTemplate : planTemplatesForStyle(style)) {
        HarmonicPlan plan = buildTemplatePlan(planTemplate, style, analysis);
        // A template build reports failure with an empty plan rather than with no value.
        if (!plan.tones.empty()) {
            plans.push_back(std::move(plan));
            if (firstOnly) return;
        }
    }
}

bool nameEquals(std::string_view name, std::string_view wanted) { return name == wanted; }
bool nameEquals(char const* name, std::string_view wanted) {
    // A null name never matches.
    return name != nullptr && std::string_view(name) == wanted;
}

std::optional<HarmonicPlan> firstStageVariant(Chord const& chord, VoicingStyle style, std::string_view name,
                                              bool& matched) {
    // matched stays true for any name this style's first stage owns, even when the builder then
    // declines. The caller therefore returns that result instead of searching layers and templates
    // under the same name.
    matched = true;
    switch (styleDefinition(style).plans.first) {
        case StyleFirstPlan::None:
            break;
        case StyleFirstPlan::KennyBarron:
            // Both names call the same builder.
            if (name == "kenny-barron" || name == "kenny-barron-color") return buildKennyBarronPlan(chord);
            break;
        case StyleFirstPlan::GuideColorSimple:
            if (name == "guide-color-simple") return buildGuideColorSimplePlan(chord);
            break;
        case StyleFirstPlan::AnthemVariants:
            if (name == "anthem-dense") return buildAnthemPlan(chord, true);
            if (name == "anthem-full") return buildAnthemPlan(chord, false);
            break;
    }
    matched = false;
    return std::nullopt;
}

}  // namespace

std::vector<HarmonicPlan> buildStylePlans(Chord const& chord, VoicingStyle style) {
    std::vector<HarmonicPlan> plans;
    collectStylePlans(chord, style, false, plans);
    return plans;
}

std::optional<HarmonicPlan> buildFirstStylePlan(Chord const& chord, VoicingStyle style) {
    std::vector<HarmonicPlan> plans;
    collectStylePlans(chord, style, true, plans);
    if (plans.empty()) return std::nullopt;
    return std::move(plans.front());
}

std::optional<HarmonicPlan> buildStylePlanVariant(Chord const& chord, VoicingStyle style, std::string_view name) {
    bool matched = false;
    std::optional<HarmonicPlan> plan = firstStageVariant(chord, style, name, matched);
    // Unlike collectStylePlans, a named variant is built whether or not an earlier stage would
    // have produced plans.
    if (matched) return plan;

    for (StyleLayerDescriptor const& descriptor : styleLayerDescriptors(style)) {
        // The first descriptor with this name decides, and its result is returned even when empty,
        // without trying templates.
        if (nameEquals(descriptor.name, name)) return buildStyleLayerPlan(descriptor, chord, style);
    }

    std::vector<PlanTemplate> const templates = planTemplatesForStyle(style);
    auto const found = std::find_if(templates.begin(), templates.end(), [&](PlanTemplate const& planTemplate) {
        return nameEquals(planTemplate.name, name);
    });
    if (found == templates.end()) return std::nullopt;
    // The chord analysis is computed only once a template with this name is found.
    HarmonicPlan built = buildTemplatePlan(*found, style, analyzeChordTones(chord.quality, chord.quality.symbol));
    if (built.tones.empty()) return std::nullopt;
    return built;
}

}  // namespace tonquill
