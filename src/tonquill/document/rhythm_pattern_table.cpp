// The built-in rhythm patterns as data. Every velocity is 100 and every pattern is 16 steps.
#include <initializer_list>

#include "tonquill/document/rhythm_pattern.hpp"

namespace tonquill {

namespace {

// Declaration order is the order in which allParts emits the three parts for each span. partName
// maps each value to its part string.
enum class Part { Bass, Middle, Top };

struct Span {
    std::int32_t offset;
    std::int32_t duration;
};

// A hit in a split pattern, which names its own part. A Span in allParts is hit by all three
// parts.
struct PartHit {
    std::int32_t offset;
    std::int32_t duration;
    Part part;
};

// Every built-in event takes this velocity, and every pattern's lengthSteps is this length.
constexpr std::int32_t kVelocity = 100;
constexpr std::int32_t kLength = 16;

char const* partName(Part part) {
    switch (part) {
        case Part::Bass: return "bass";
        case Part::Middle: return "middle";
        case Part::Top: return "top";
    }
    // Reached only for a value outside the three enumerators; it gives every path a return value.
    return "bass";
}

// Each span hit by all three parts at once: bass, middle, top.
RhythmPattern allParts(char const* id, char const* name, char const* description, char const* category,
                       std::vector<Span> const& spans) {
    // Here the category comes with each call, while split always uses "Split Voice".
    RhythmPattern pattern{id, name, description, category, {}, kLength};
    // Spans are expanded in order with the parts as the inner loop. Ascending spans therefore give
    // events sorted by offset and then bass, middle, top. Example: "half" with {0,8},{8,8} gives
    // six 8-step events: bass, middle and top at 0, then again at 8.
    for (Span const& s : spans) {
        for (Part part : {Part::Bass, Part::Middle, Part::Top}) {
            pattern.events.push_back({s.offset, s.duration, partName(part), kVelocity});
        }
    }
    return pattern;
}

// Each hit listed with its own part, in stored order.
RhythmPattern split(char const* id, char const* name, char const* description,
                    std::initializer_list<PartHit> hits) {
    RhythmPattern pattern{id, name, description, "Split Voice", {}, kLength};
    // Hits are copied as listed, so the offset-then-part order relies on each list being written
    // sorted. split-arp-down lists top, middle and bass at 0, 4 and 8, which is still ascending by
    // offset.
    for (PartHit const& h : hits) pattern.events.push_back({h.offset, h.duration, partName(h.part), kVelocity});
    return pattern;
}

// Sixteen one-step spans at steps 0..15, used by "sixteenth", which therefore has 48 events.
std::vector<Span> everyStep() {
    std::vector<Span> spans;
    for (std::int32_t s = 0; s < kLength; ++s) spans.push_back({s, 1});
    return spans;
}

// Catalogue order is push order, and rhythmPatternsJson writes each index as the entry's "order".
// There are 40 entries: 30 built with allParts and 10 with split. In every pattern below, each hit
// ends by step 16 and no part's hits overlap. These are the same rules normalizeRhythmEvents
// enforces on events read from JSON.
std::vector<RhythmPattern> buildPatterns() {
    // Short aliases, so that each split hit reads as {offset, duration, part}.
    constexpr Part B = Part::Bass;
    constexpr Part M = Part::Middle;
    constexpr Part T = Part::Top;
    std::vector<RhythmPattern> p;
    p.reserve(40);
    p.push_back(allParts("whole", "Whole Notes", "One four-beat note per bar", "Basic", {{0, 16}}));
    p.push_back(allParts("half", "Half Notes", "Two chords per bar", "Basic", {{0, 8}, {8, 8}}));
    // 6 + 6 + 4 steps fill the 16-step bar exactly.
    p.push_back(allParts("dotted-quarter", "Dotted Quarter", "Syncopated dotted rhythm", "Basic",
                         {{0, 6}, {6, 6}, {12, 4}}));
    p.push_back(allParts("quarter", "Quarter Notes", "Four chords per bar", "Basic",
                         {{0, 4}, {4, 4}, {8, 4}, {12, 4}}));
    // Five 3-step spans cover steps 0..14, and a one-step span at 15 closes the bar at 16.
    p.push_back(allParts("dotted-eighth", "Dotted 8th", "Dotted eighth note rhythm", "Basic",
                         {{0, 3}, {3, 3}, {6, 3}, {9, 3}, {12, 3}, {15, 1}}));
    p.push_back(allParts("eighth", "8th Notes", "Eight chords per bar", "Basic",
                         {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {14, 2}}));
    p.push_back(allParts("sixteenth", "16th Notes", "Sixteen chords per bar", "Basic", everyStep()));
    p.push_back(allParts("offbeat-eighth", "Offbeat 8ths", "Upbeat accents", "Groove",
                         {{2, 2}, {6, 2}, {10, 2}, {14, 2}}));
    // The spans leave steps 8..9 silent and end at 10 + 6 = 16.
    p.push_back(allParts("charleston", "Charleston", "Classic jazz rhythm", "Groove", {{0, 6}, {6, 2}, {10, 6}}));
    p.push_back(allParts("bossa", "Bossa Nova", "Brazilian rhythm", "Groove",
                         {{0, 3}, {3, 3}, {6, 2}, {10, 3}, {13, 3}}));
    p.push_back(allParts("neo-soul", "Neo Soul", "Laid-back groove", "Groove", {{0, 4}, {6, 2}, {8, 4}, {14, 2}}));
    p.push_back(allParts("funk-1", "Funk - Chicken", "Classic chicken scratch", "Groove",
                         {{2, 1}, {4, 1}, {6, 1}, {10, 1}, {12, 1}, {14, 1}}));
    p.push_back(allParts("funk-2", "Funk - Gantrell", "On the one!", "Groove", {{0, 3}, {6, 1}, {8, 2}, {13, 1}}));
    p.push_back(allParts("funk-3", "Funk - Disco", "Disco string hits", "Groove",
                         {{0, 2}, {3, 2}, {6, 2}, {10, 2}, {14, 2}}));
    p.push_back(allParts("funk-4", "Funk - Syncopated", "Heavy syncopation", "Groove",
                         {{0, 2}, {3, 1}, {5, 2}, {8, 1}, {11, 2}, {14, 2}}));
    p.push_back(allParts("house-2", "House - Pumping", "Four-on-the-floor pump", "Electronic",
                         {{0, 2}, {4, 2}, {8, 2}, {12, 2}}));
    p.push_back(allParts("house-3", "House - Garage", "UK garage shuffle", "Electronic",
                         {{0, 3}, {6, 2}, {10, 2}, {14, 2}}));
    p.push_back(allParts("house-4", "House - Deep", "Deep house sustained", "Electronic", {{0, 6}, {8, 4}, {14, 2}}));
    p.push_back(allParts("techno-1", "Techno - Minimal", "Minimal techno pulse", "Electronic",
                         {{0, 1}, {4, 1}, {8, 1}, {12, 1}}));
    p.push_back(allParts("techno-2", "Techno - Industrial", "Industrial stab pattern", "Electronic",
                         {{0, 2}, {3, 1}, {6, 2}, {9, 1}, {12, 2}, {15, 1}}));
    p.push_back(allParts("electro-1", "Electro - Robot", "Robot funk pattern", "Electronic",
                         {{0, 2}, {4, 1}, {6, 2}, {10, 1}, {12, 2}}));
    p.push_back(allParts("trance-1", "Trance - Gated", "Gated trance stabs", "Electronic",
                         {{0, 1}, {2, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}, {12, 1}, {14, 1}}));
    p.push_back(allParts("trance-2", "Trance - Uplifting", "Uplifting trance rhythm", "Electronic",
                         {{0, 4}, {6, 2}, {10, 2}, {14, 2}}));
    p.push_back(allParts("trance-3", "Trance - Progressive", "Progressive trance groove", "Electronic",
                         {{0, 2}, {3, 1}, {6, 2}, {10, 2}, {13, 1}}));
    p.push_back(allParts("trance-4", "Trance - Anthem", "Big room anthem stabs", "Electronic",
                         {{0, 2}, {4, 2}, {6, 2}, {12, 4}}));
    p.push_back(allParts("hiphop-1", "Hip Hop - Boom Bap", "Classic boom bap", "Hip Hop & Latin",
                         {{0, 4}, {6, 2}, {12, 4}}));
    // A one-step gap at step 6 and another at 10..11, with the last span ending at 12 + 4 = 16.
    p.push_back(allParts("hiphop-2", "Hip Hop - Lo-Fi", "Lo-fi chill hop", "Hip Hop & Latin",
                         {{0, 6}, {7, 3}, {12, 4}}));
    p.push_back(allParts("trap-1", "Trap - Hi-Hats", "Trap hi-hat pattern", "Hip Hop & Latin",
                         {{0, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}, {10, 1}, {11, 1}, {12, 1},
                          {14, 1}, {15, 1}}));
    p.push_back(allParts("salsa", "Salsa", "Montuno pattern", "Hip Hop & Latin",
                         {{0, 2}, {3, 1}, {4, 2}, {7, 1}, {8, 2}, {11, 1}, {12, 2}, {15, 1}}));
    p.push_back(allParts("reggaeton", "Reggaeton", "Dembow rhythm", "Hip Hop & Latin",
                         {{0, 2}, {3, 2}, {6, 2}, {8, 2}, {11, 2}, {14, 2}}));
    // In each half bar the bass enters two steps before the upper parts: bass at 0 for 8 steps,
    // middle and top at 2 for 6 steps, so all three end together at 8.
    p.push_back(split("split-1", "Split - Bass First", "Bass leads, upper follows",
                      {{0, 8, B}, {2, 6, M}, {2, 6, T}, {8, 8, B}, {10, 6, M}, {10, 6, T}}));
    p.push_back(split("split-2", "Split - Stride", "Stride piano style",
                      {{0, 4, B}, {4, 4, M}, {4, 4, T}, {8, 4, B}, {12, 4, M}, {12, 4, T}}));
    p.push_back(split("split-3", "Split - Broken", "Broken chord arpeggio feel",
                      {{0, 4, B}, {2, 3, M}, {4, 4, T}, {8, 4, B}, {10, 3, M}, {12, 4, T}}));
    p.push_back(split("split-4", "Split - Call Response", "Bass call, upper response",
                      {{0, 3, B}, {4, 4, M}, {4, 4, T}, {10, 3, B}, {14, 2, M}, {14, 2, T}}));
    // Bass and top share offset 8 while middle waits until 12, so the middle part rests over steps
    // 6..11.
    p.push_back(split("split-5", "Split - Gospel", "Gospel piano voicings",
                      {{0, 6, B}, {2, 4, M}, {2, 4, T}, {8, 4, B}, {8, 4, T}, {12, 4, M}, {12, 4, T}}));
    p.push_back(split("split-6", "Split - RnB", "R&B keyboard pattern",
                      {{0, 8, B}, {3, 3, M}, {3, 3, T}, {8, 8, B}, {10, 2, M}, {10, 2, T}, {14, 2, M}, {14, 2, T}}));
    // One hit per part, staggered: bass at 0, middle at 4, and top holding the last half bar from
    // 8.
    p.push_back(split("split-arp-up", "Split - Arp Up", "Arpeggiate upward", {{0, 4, B}, {4, 4, M}, {8, 8, T}}));
    p.push_back(split("split-arp-down", "Split - Arp Down", "Arpeggiate downward", {{0, 4, T}, {4, 4, M}, {8, 8, B}}));
    p.push_back(split("split-house", "Split - House", "House with walking bass",
                      {{0, 2, B}, {2, 2, M}, {2, 2, T}, {4, 2, B}, {6, 2, M}, {6, 2, T}, {8, 2, B}, {10, 2, M},
                       {10, 2, T}, {12, 2, B}, {14, 2, M}, {14, 2, T}}));
    p.push_back(split("split-reggae", "Split - Reggae", "Reggae skank + bass",
                      {{0, 4, B}, {6, 2, M}, {6, 2, T}, {8, 4, B}, {14, 2, M}, {14, 2, T}}));
    return p;
}

// Built during static initialisation (through the reference below) and safe to reach from
// another file's static initialiser, which simply builds it first.
std::vector<RhythmPattern> const& builtInPatterns() {
    // A function-local static is built on the first call, and concurrent first calls wait for that
    // build. Every later call returns the same object.
    static std::vector<RhythmPattern> const patterns = buildPatterns();
    return patterns;
}

// Exists only to make the first call during this file's static initialisation, so the table is
// built before any request reads it.
[[maybe_unused]] std::vector<RhythmPattern> const& gBuiltAtStartup = builtInPatterns();

}  // namespace

// Every call returns the same table object, in catalogue order.
std::vector<RhythmPattern> const& rhythmPatterns() { return builtInPatterns(); }

}  // namespace tonquill
