/*
 * Decides whether the local generator tries a substitution, and whether a Dark & Exotic trial
 * progression may replace its baseline. acceptsDarkExoticTrial reduces every token to its
 * canonical primary Roman numeral. It then runs its checks in a fixed order and reports the first
 * failure through reject. The Phrygian helpers set the tonic: "I" for Phrygian Dominant and "i"
 * otherwise.
 */
#include "tonquill/generation/local/generation_policy.hpp"

#include <cmath>
#include <cstddef>
#include <unordered_set>

#include "tonquill/generation/corpus/roman_tokens.hpp"
#include "tonquill/theory/roman_mode_inference.hpp"

namespace tonquill::local_generation_policy {

namespace {

enum class PhrygianFamily { None, Phrygian, PhrygianDominant };

PhrygianFamily phrygianFamilyOf(std::string const& modeFamily, std::string const& subcategory) {
    std::string const mf = normalizeNameKey(modeFamily);
    std::string const sc = normalizeNameKey(subcategory);
    // Either argument can select the family. Phrygian Dominant is tested first, so it wins when
    // one argument names it and the other names plain Phrygian.
    if (mf == "phrygiandominant" || sc == "phrygiandominant") return PhrygianFamily::PhrygianDominant;
    if (mf == "phrygian" || sc == "phrygian") return PhrygianFamily::Phrygian;
    return PhrygianFamily::None;
}

// bII over the tonic, the tonic over bII, or bII beside the tonic (or before V for Phrygian), cyclically.
bool keepsPhrygianIdentity(std::vector<std::string> const& trial, std::vector<std::string> const& primaries,
                           PhrygianFamily family) {
    // Templates of no Phrygian family pass this rule unchecked.
    if (family == PhrygianFamily::None) return true;
    std::string const tonic = family == PhrygianFamily::PhrygianDominant ? "I" : "i";
    // First, a slash chord stacking bII and the tonic. The slash part is read from the full token
    // while primaries is indexed in step, so both vectors must have the same length.
    for (std::size_t i = 0; i < trial.size(); ++i) {
        std::string const slash = romanSlashPart(trial[i]);
        if ((primaries[i] == "bII" && slash == tonic) || (primaries[i] == tonic && slash == "bII")) return true;
    }
    // Then adjacency, wrapping from the last chord to the first: in {"i","iv","iv","bII"} the
    // final bII followed by the opening i keeps the identity.
    for (std::size_t i = 0; i < primaries.size(); ++i) {
        std::string const& a = primaries[i];
        std::string const& b = primaries[(i + 1) % primaries.size()];
        if ((a == tonic && b == "bII") || (a == "bII" && b == tonic)) return true;
        if (family == PhrygianFamily::Phrygian && a == "bII" && b == "V") return true;
    }
    return false;
}

bool reject(std::string* reason, char const* text) {
    if (reason != nullptr) *reason = text;
    return false;
}

}  // namespace

bool shouldAttemptSubstitution(float temperature, float u) {
    // NaN compares false with everything, so it is caught before the range tests. With t = 0.25, u
    // = 0.1 attempts a substitution and u = 0.3 does not.
    if (std::isnan(temperature) || temperature <= 0.0f) return false;
    if (temperature >= 1.0f) return true;
    return u < temperature;
}

bool acceptsDarkExoticTrial(std::vector<std::string> const& baseline, std::vector<std::string> const& trial,
                            std::string const& modeFamily, std::string const& subcategory, Mode mode,
                            std::string* reason) {
    // A length change or fewer than two chords fails before any other rule.
    if (baseline.size() != trial.size() || trial.size() < 2) return reject(reason, "invalid progression shape");

    PhrygianFamily const family = phrygianFamilyOf(modeFamily, subcategory);
    std::vector<std::string> primaries;
    primaries.reserve(trial.size());
    for (auto const& token : trial) primaries.push_back(canonicalPrimaryRoman(token));
    if (!keepsPhrygianIdentity(trial, primaries, family)) return reject(reason, "would lose Phrygian identity");

    std::string const tonic = family == PhrygianFamily::PhrygianDominant ? "I" : "i";
    // Only the opposite-case tonic counts as wrong. A template of no Phrygian family still uses
    // "i" as its tonic.
    std::string const wrongTonic = tonic == "I" ? "i" : "I";
    std::unordered_set<std::string> trialDegrees;
    bool hasTonic = false;
    for (auto const& primary : primaries) {
        if (primary == wrongTonic) return reject(reason, "would introduce the wrong tonic quality");
        hasTonic = hasTonic || primary == tonic;
        trialDegrees.insert(primary);
    }
    if (!hasTonic) return reject(reason, "would remove the tonic anchor");

    std::unordered_set<std::string> baselineDegrees;
    for (auto const& token : baseline) baselineDegrees.insert(canonicalPrimaryRoman(token));
    // Diversity counts distinct primaries, so a trial may swap degrees but may not merge two into
    // one.
    if (trialDegrees.size() < baselineDegrees.size()) return reject(reason, "would reduce main-degree diversity");

    // Only a loop the baseline lacked is rejected. The transition count may stay equal but must
    // not grow.
    if (!hasTonicBIIAlternatingLoop(tonic, baseline) && hasTonicBIIAlternatingLoop(tonic, trial)) {
        return reject(reason, "would create a tonic-bII alternating loop");
    }
    if (countTonicBIITransitions(tonic, trial) > countTonicBIITransitions(tonic, baseline)) {
        return reject(reason, "would increase tonic-bII transition density");
    }
    // The trial's inferred mode must equal the mode argument exactly.
    if (inferRomanModeDetailed(trial).mode != mode) return reject(reason, "would change the inferred mode");

    if (reason != nullptr) reason->clear();
    return true;
}

}  // namespace tonquill::local_generation_policy
