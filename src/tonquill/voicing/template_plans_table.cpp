/*
 * Builds the plan templates from compact slot literals and gives each style the templates that its
 * definition's template set names. slot() turns a lane, a preference-ordered list of
 * ToneRequestKind numbers and a bit set of marks into a PlanTemplateSlot. makeTemplate() packs a
 * name, a priority, the tension-on-top and two-handed flags and the slots, which are kept in fill
 * order. planTemplatesForStyle switches on styleDefinition(style).plans.templates and returns one
 * or two of these templates in offering order. The kind numbers in the lists are the kToneRequest
 * constants, so 0 is the root, 1 a third or suspension, 4 and 5 seventh and sixth, 6 the fifth, 13
 * any colour tone and 14 an upper tone.
 */
#include <initializer_list>

#include "tonquill/voicing/template_plans.hpp"
#include "tonquill/voicing/style_definition.hpp"

namespace tonquill {
namespace {

using Lane = StyleLaneRole;

// Slot marks: required, an octave down, not anchored.
constexpr unsigned kReq = 1U;
// Marks combine with |, so kReq | kLow is 3 and marks a required slot placed an octave down.
constexpr unsigned kLow = 2U;
constexpr unsigned kFree = 4U;

// marks defaults to 0, which gives an optional, anchored slot at offset 0; no slot built here may
// share a semitone with an earlier slot.
PlanTemplateSlot slot(Lane lane, std::initializer_list<ToneRequestKind> kinds, unsigned marks = 0U) {
    PlanTemplateSlot result;
    result.lane = lane;
    result.kinds.assign(kinds.begin(), kinds.end());
    // Only 0 or -12 come out. placePlanSemitone then adds the interval, so a kLow root, interval
    // 0, sits at -12.
    result.octaveOffset = (marks & kLow) != 0U ? -12 : 0;
    result.required = (marks & kReq) != 0U;
    result.shareSemitone = false;
    // The flag is inverted: a slot is anchored unless kFree is set.
    result.anchored = (marks & kFree) == 0U;
    return result;
}

PlanTemplate makeTemplate(std::string_view name, double priority, bool tensionOnTop, bool twoHanded,
                          std::initializer_list<PlanTemplateSlot> slots) {
    // PlanTemplate keeps the name as a string_view, so the text must outlive the template; every
    // caller here passes a string literal.
    return PlanTemplate{name, priority, tensionOnTop, twoHanded, std::vector<PlanTemplateSlot>(slots)};
}

// The top slot is not anchored and asks for a fifth first, then an upper tone taken from the
// chord's analysis.
PlanTemplate closedColorTop() {
    return makeTemplate("closed-color-top", 62.0, true, false,
                        {slot(Lane::Bass, {0}, kReq), slot(Lane::GuidePrimary, {1}, kReq),
                         slot(Lane::GuideSecondary, {4, 5}), slot(Lane::Color, {13}),
                         slot(Lane::Top, {6, 14}, kFree)});
}

PlanTemplate shellRooted() {
    return makeTemplate("shell-rooted", 56.0, false, false,
                        {slot(Lane::Bass, {0}, kReq), slot(Lane::GuidePrimary, {1}, kReq),
                         slot(Lane::GuideSecondary, {4, 5}), slot(Lane::Top, {7, 14})});
}

PlanTemplate anthem() {
    return makeTemplate("anthem", 60.0, false, true,
                        {slot(Lane::Bass, {0}, kReq | kLow), slot(Lane::GuidePrimary, {1}, kReq),
                         slot(Lane::Inner, {6}, kFree), slot(Lane::GuideSecondary, {4, 5}),
                         slot(Lane::Color, {13}), slot(Lane::Top, {14, 13, 15})});
}

// Here the fifth is required and sits an octave down, so buildTemplatePlan returns an empty plan
// when the analysis has none of intervals 7, 6 or 8.
PlanTemplate drop24() {
    return makeTemplate("drop24", 59.0, false, true,
                        {slot(Lane::Bass, {0}, kReq | kLow), slot(Lane::SupportLow, {6}, kReq | kLow),
                         slot(Lane::GuidePrimary, {1}, kReq), slot(Lane::GuideSecondary, {4, 5}),
                         slot(Lane::Top, {13, 14, 15})});
}

PlanTemplate drop24Color() {
    return makeTemplate("drop24-color", 60.0, true, true,
                        {slot(Lane::Bass, {0}, kReq | kLow), slot(Lane::SupportLow, {6}, kReq | kLow),
                         slot(Lane::GuidePrimary, {1}, kReq), slot(Lane::GuideSecondary, {4, 5}),
                         slot(Lane::Color, {13})});
}

PlanTemplate guideColor() {
    return makeTemplate("guide-color", 59.0, false, true,
                        {slot(Lane::Bass, {0}, kReq), slot(Lane::GuidePrimary, {1}, kReq),
                         slot(Lane::GuideSecondary, {4, 5}), slot(Lane::Color, {13}),
                         slot(Lane::Top, {14, 13, 6})});
}

PlanTemplate guideColorInner() {
    return makeTemplate("guide-color-inner", 58.0, false, true,
                        {slot(Lane::Bass, {0}, kReq), slot(Lane::GuidePrimary, {1}, kReq),
                         slot(Lane::GuideSecondary, {4, 5}), slot(Lane::Inner, {6}, kFree),
                         slot(Lane::Top, {13, 14})});
}

// Two optional SupportLow slots ask for a fifth and a ninth. The required guide slot takes kinds 2
// then 3, a third or a suspension, instead of kind 1.
PlanTemplate kennyBarron() {
    return makeTemplate("kenny-barron", 60.0, false, true,
                        {slot(Lane::Bass, {0}, kReq), slot(Lane::SupportLow, {6}), slot(Lane::SupportLow, {7}),
                         slot(Lane::GuidePrimary, {2, 3}, kReq), slot(Lane::GuideSecondary, {4, 5}),
                         slot(Lane::Top, {13, 7})});
}

PlanTemplate kennyBarronColor() {
    return makeTemplate("kenny-barron-color", 61.0, true, true,
                        {slot(Lane::Bass, {0}, kReq), slot(Lane::SupportLow, {6}), slot(Lane::SupportLow, {7}),
                         slot(Lane::GuidePrimary, {2, 3}, kReq), slot(Lane::GuideSecondary, {4, 5}),
                         slot(Lane::Color, {13})});
}

}  // namespace

// This is the template a style value outside the enumeration gets. Its top slot asks for any
// colour tone, then an upper tone.
PlanTemplate closedCoreTemplate() {
    return makeTemplate("closed-core", 60.0, false, false,
                        {slot(Lane::Bass, {0}, kReq), slot(Lane::GuidePrimary, {1}, kReq),
                         slot(Lane::GuideSecondary, {4, 5}), slot(Lane::Inner, {6}, kFree),
                         slot(Lane::Top, {13, 14})});
}

std::vector<PlanTemplate> planTemplatesForStyle(VoicingStyle style) {
    std::vector<PlanTemplate> templates;
    // No template set here yields more than two templates.
    templates.reserve(2);
    // A template set value that the switch does not list returns an empty vector.
    switch (styleDefinition(style).plans.templates) {
        case StyleTemplates::ClosedCoreOnly: templates.push_back(closedCoreTemplate()); break;
        case StyleTemplates::Closed:
            templates.push_back(closedCoreTemplate());
            templates.push_back(closedColorTop());
            break;
        case StyleTemplates::Shell: templates.push_back(shellRooted()); break;
        case StyleTemplates::Anthem: templates.push_back(anthem()); break;
        case StyleTemplates::Split:
            templates.push_back(drop24());
            templates.push_back(drop24Color());
            break;
        case StyleTemplates::GuideColor:
            templates.push_back(guideColor());
            templates.push_back(guideColorInner());
            break;
        case StyleTemplates::KennyBarron:
            templates.push_back(kennyBarron());
            templates.push_back(kennyBarronColor());
            break;
    }
    return templates;
}

}  // namespace tonquill
