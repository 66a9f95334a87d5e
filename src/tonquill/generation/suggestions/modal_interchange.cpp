// Modal interchange: chords borrowed from the parallel key, each in its family's colours.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tonquill/generation/suggestions/building.hpp"
#include "tonquill/generation/suggestions/generators.hpp"
#include "tonquill/theory/diatonic_chords.hpp"

namespace tonquill {

namespace {

// Colours for a borrowed minor degree, built once and shared by every call.
std::vector<std::string> const& borrowedMinorQualities() {
    static std::vector<std::string> const list{"m", "m6", "madd9", "m7", "m9", "m11", "m13"};
    return list;
}

std::vector<std::string> const& diminishedQualityVariants() {
    static std::vector<std::string> const list{"dim", "dim7", "m7b5"};
    return list;
}

// The two flags only append: (true, false) gives the six base colours plus "maj7#11", and (false,
// true) gives them plus "7".
std::vector<std::string> majorQualityVariants(bool allowMaj7Sharp11, bool dominant) {
    std::vector<std::string> list{"", "6", "add9", "maj7", "maj9", "maj13"};
    if (allowMaj7Sharp11) list.emplace_back("maj7#11");
    if (dominant) list.emplace_back("7");
    return list;
}

// Collects modal interchange suggestions over several borrowedChordVariants and addVariants calls,
// then hands them over through take(). m_seen stops the same (root, quality) pair being added
// twice, even when another degree or family produces it.
class ModalInterchangeBuilder {
public:
    explicit ModalInterchangeBuilder(SuggestionContext const& context) : m_context(context) {}

    void addVariants(PitchClass root, std::string const& family, std::vector<std::string> const& qualities,
                     std::optional<bool> preferFlats) {
        for (auto const& quality : qualities) addModalInterchangeSuggestion(root, quality, family, preferFlats);
    }

    // One borrowed degree of the parallel key, in the colours of its family.
    void borrowedChordVariants(Key const& parallel, int degree, bool allowMaj7Sharp11,
                               std::optional<bool> preferFlats) {
        // The triad's quality picks the family; the seventh is read only to tell a dominant degree
        // from a plain major one.
        auto const triad = parallel.diatonicChord(degree, false);
        auto const seventh = parallel.diatonicChord(degree, true);
        std::string const& t = triad.quality;
        if (t == "m" || t == "-") {
            addVariants(triad.root, "minor", borrowedMinorQualities(), preferFlats);
        } else if (t == "ø" || t == "dim" || t == "m7b5") {
            addVariants(triad.root, "diminished", diminishedQualityVariants(), preferFlats);
        } else {
            // A degree whose diatonic seventh is "7" is labelled "major_dominant" and also gets
            // the "7" colour.
            bool const dominant = seventh.quality == "7";
            addVariants(triad.root, dominant ? "major_dominant" : "major",
                        majorQualityVariants(allowMaj7Sharp11, dominant), preferFlats);
        }
    }

    // Moves the collected list out, so a second call returns an empty list.
    std::vector<ChordSuggestion> take() { return std::move(m_out); }

private:
    void addModalInterchangeSuggestion(PitchClass root, std::string const& quality, std::string const& family,
                                       std::optional<bool> preferFlats) {
        // emplace reports false for a pair already seen, so the first family and flat preference
        // to reach a chord decide it.
        if (!m_seen.emplace(root, quality).second) return;
        auto suggestion = makeSuggestion(root, quality, SuggestionCategory::ModalInterchange, {}, m_context,
                                         std::nullopt, {}, family, relation_kind::kModalInterchange, preferFlats);
        if (!suggestion) return;
        // makeSuggestion got an empty label; the display label becomes the suggestion's normalised
        // Roman numeral.
        suggestion->label = normalizeRomanDisplay(suggestion->roman);
        m_out.push_back(std::move(*suggestion));
    }

    // Held by reference: the builder must not outlive the context it was made from.
    SuggestionContext const& m_context;
    std::set<std::pair<PitchClass, std::string>> m_seen;
    std::vector<ChordSuggestion> m_out;
};

}  // namespace

std::vector<ChordSuggestion> generateModalInterchange(SuggestionContext const& context) {
    // The parallel key always uses the natural minor scale, whatever scale type the request's key
    // carries.
    Key const parallel{context.key.tonic, context.key.mode == Mode::Major ? Mode::Minor : Mode::Major,
                       MinorScaleType::Natural};
    ModalInterchangeBuilder builder(context);
    if (context.key.mode == Mode::Minor) {
        // In minor, degrees 4, 6 and 1 of the parallel major are borrowed. Only degree 4 may take
        // "maj7#11", and only degree 6 passes an explicit false for flats.
        builder.borrowedChordVariants(parallel, 4, true, std::nullopt);
        builder.borrowedChordVariants(parallel, 6, false, false);
        builder.borrowedChordVariants(parallel, 1, false, std::nullopt);
    } else {
        // In major, six degrees of the parallel minor are borrowed with flats. A Neapolitan major
        // chord a semitone above the tonic is then added, e.g. 1 (Db) in C major, with "maj7#11"
        // but without "7".
        for (int degree : {4, 6, 7, 1, 3, 2}) builder.borrowedChordVariants(parallel, degree, false, true);
        auto const neapolitan = static_cast<PitchClass>((context.key.tonic + 1) % 12);
        builder.addVariants(neapolitan, "major", majorQualityVariants(true, false), true);
    }
    return builder.take();
}

}  // namespace tonquill
