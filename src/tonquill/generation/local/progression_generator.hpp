// CorpusRandomGenerator: one progression from the templates of a genre and length, with inner chords
// possibly replaced by chord-corpus followers. Called by the local generation request handler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/corpus/local_progression_corpus.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/request_options.hpp"

namespace tonquill {

struct LocalProgressionRequest {
    std::string genre;  // as requested; normalised for the pool lookup, raw bytes in the sequential seed
    std::int32_t length = 4;
    bool autoKey = false;  // mode and minor type then come from the chosen template
    Key key;               // the tonic is always used
    std::string requestId;
    SpellingPreference spellingPreference = SpellingPreference::Fifths;  // names an automatic tonic
    std::string keyRootSpelling = "C";  // the manual key root as the user wrote it
    bool simplifyAccidentals = true;
    std::string modeFamily;   // template filter; empty accepts every template
    std::string subcategory;  // template filter; empty accepts every template
    bool debugTrace = false;
    bool debugSequential = false;
    std::int32_t debugSequenceIndex = 0;
};

struct LocalGeneratedChord {
    PitchClass root = 0;
    std::string quality;  // as the Roman reader built it ("" major, "o7", ...)
    std::optional<PitchClass> bass;
    std::string roman;  // display form ("♭VII", "vii°7")
};

struct LocalProgressionResult {
    std::vector<LocalGeneratedChord> chords;
    Key key;  // the generation key once every token rendered
    std::string modeFamily;
    std::string subcategory;
    bool debugTrace = false;
    // Trace fields, filled only with debugTrace.
    std::uint64_t candidateIndex = 0;  // among the eligible templates
    std::uint64_t candidateCount = 0;
    std::uint16_t poolIndex = 0;
    std::uint16_t sourceIndex = 0;
    std::uint8_t sourceLength = 0;
    std::vector<std::string> selectedRoman;
    std::vector<std::string> generatedRoman;
    std::vector<std::string> sourceRoman;
    bool substituted = false;
    std::vector<std::string> substitutionTrace;  // Dark & Exotic only
    // Set when a token could not be read or named in the key; chords is then empty.
    bool stoppedOnInvalidToken = false;
    std::string invalidToken;
    std::string invalidTokenMessage;
};

// The modes the templates of one pool read in, kept by a caller that generates several times from the
// same pool within one request (the corpora do not change meanwhile).
struct TemplateModeMemo {
    LocalProgressionCorpus::CandidateList const* pool = nullptr;
    std::vector<Mode> modes;
};

class IProgressionGenerator {
public:
    virtual ~IProgressionGenerator() = default;
    virtual LocalProgressionResult generate(LocalProgressionRequest const& request, ChordCorpus const& chordCorpus,
                                            float temperature) const = 0;
};

class CorpusRandomGenerator final : public IProgressionGenerator {
public:
    // Templates from g_localProgressionCorpus. An empty result (no chords, no stop) when the genre,
    // length and filters leave no template. Seeds from /dev/urandom, or from a hash of the request in
    // sequential debug mode so that the same request gives the same progression.
    LocalProgressionResult generate(LocalProgressionRequest const& request, ChordCorpus const& chordCorpus,
                                    float temperature) const override;
    // The same over an explicit template corpus, with followers from the chord corpus of the
    // generation key's mode; a memo (optional) saves reading the templates' modes again on the next
    // attempt.
    LocalProgressionResult generateFrom(LocalProgressionRequest const& request, ModeChordCorpora const& chordCorpora,
                                        LocalProgressionCorpus const& templates, float temperature,
                                        TemplateModeMemo* memo = nullptr) const;
};

// True for an empty filter; false for an empty value; else equal normalised names.
bool namesMatchNormalized(std::string const& filter, std::string const& value);
// The name of a pitch class from the flats, sharps or fifths table (C Db D Eb E F F# G Ab A Bb B).
std::string keyRootNameForPreference(SpellingPreference preference, PitchClass pc);
// The tonic name of an automatic key. With "fifths" a minor key takes the name Key::name gives it
// (C# and G# minor, not Db and Ab minor); "flats" and "sharps" keep their tables.
std::string automaticKeyRootName(SpellingPreference preference, Key const& key);
// The 32-bit FNV-1a seed of sequential debug mode.
std::uint32_t sequentialGenerationSeed(LocalProgressionRequest const& request);

}  // namespace tonquill
