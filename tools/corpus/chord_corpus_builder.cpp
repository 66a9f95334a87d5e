/*
 * Turns chord-token sequences into the chord-corpus tables and their byte image. countSections
 * counts bigrams and trigrams by presence per section, countTokenLists treats each list as its own
 * section, combineCounts merges weighted sources into conditional probabilities over token ids,
 * and chordCorpusImage writes those tables in the file layout. The three steps run in that order,
 * each taking the previous step's result.
 */
#include "corpus/chord_corpus_builder.hpp"

#include <array>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "tonquill/generation/corpus/byte_writer.hpp"
#include "tonquill/generation/corpus/file_layout.hpp"

namespace tonquill::corpus_tool {
namespace {

template <typename Map>
std::uint64_t total(Map const& counts) {
    std::uint64_t sum = 0;
    for (auto const& entry : counts) sum += entry.second;
    return sum;
}

// Folds each view's hash into a running seed with a large odd constant and shifts, so pairs and
// triples of views can key unordered containers; swapping parts changes the hash.
struct ViewHash {
    static std::size_t mix(std::size_t seed, std::string_view text) {
        return seed ^ (std::hash<std::string_view>{}(text) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
    }
    std::size_t operator()(std::pair<std::string_view, std::string_view> const& p) const {
        return mix(mix(0, p.first), p.second);
    }
    std::size_t operator()(std::tuple<std::string_view, std::string_view, std::string_view> const& t) const {
        return mix(mix(mix(0, std::get<0>(t)), std::get<1>(t)), std::get<2>(t));
    }
};

}  // namespace

NgramCounts countSections(std::vector<TokenSection> const& sections, bool cyclic) {
    // Counted in hash maps on views into the lines; the ordered result below fixes the order, and
    // only the distinct n-grams are copied.
    using View = std::string_view;
    using Pair = std::pair<View, View>;
    using Triple = std::tuple<View, View, View>;
    std::unordered_map<Pair, std::uint64_t, ViewHash> bigrams;
    std::unordered_map<Triple, std::uint64_t, ViewHash> trigrams;
    // Per-section sets, so an n-gram counts at most once per section however often it repeats
    // there.
    std::unordered_set<Pair, ViewHash> sectionBigrams;
    std::unordered_set<Triple, ViewHash> sectionTrigrams;
    for (auto const& section : sections) {
        sectionBigrams.clear();
        sectionTrigrams.clear();
        for (auto const& tokens : section) {
            std::size_t const n = tokens.size();
            if (n < 2) continue;
            // Cyclic wraps the last token to the first: A B C gives AB, BC, CA; non-cyclic gives
            // AB, BC.
            std::size_t const pairs = cyclic ? n : n - 1;
            for (std::size_t i = 0; i < pairs; ++i) sectionBigrams.insert({tokens[i], tokens[(i + 1) % n]});
            // Triples need at least three tokens; cyclic A B C gives ABC, BCA, CAB.
            std::size_t const triples = cyclic ? n : (n >= 3 ? n - 2 : 0);
            // The n >= 3 test stops a cyclic two-token line from forming triples, since triples
            // would be 2 there.
            for (std::size_t i = 0; i < triples && n >= 3; ++i) {
                sectionTrigrams.insert({tokens[i], tokens[(i + 1) % n], tokens[(i + 2) % n]});
            }
        }
        for (auto const& pair : sectionBigrams) ++bigrams[pair];
        for (auto const& triple : sectionTrigrams) ++trigrams[triple];
    }
    NgramCounts counts;
    // Only here do views become owned strings, once per distinct n-gram.
    for (auto const& [pair, count] : bigrams) counts.bigrams.emplace(std::pair{std::string(pair.first), std::string(pair.second)}, count);
    for (auto const& [triple, count] : trigrams) {
        counts.trigrams.emplace(std::tuple{std::string(std::get<0>(triple)), std::string(std::get<1>(triple)),
                                           std::string(std::get<2>(triple))},
                                count);
    }
    return counts;
}

NgramCounts countTokenLists(std::vector<std::vector<std::string>> const& lists, bool cyclic) {
    std::vector<TokenSection> sections;
    sections.reserve(lists.size());
    // Each list becomes a one-line section, so an n-gram counts once per list.
    for (auto const& tokens : lists) sections.push_back({tokens});
    return countSections(sections, cyclic);
}

ChordCorpusTables combineCounts(std::vector<WeightedCounts> const& sources, std::uint64_t minContext) {
    // Token ids follow byte order, so maps keyed by ids iterate in the same order as by text.
    std::set<std::string> tokens;
    for (auto const& source : sources) {
        for (auto const& entry : source.counts.bigrams) {
            tokens.insert(entry.first.first);
            tokens.insert(entry.first.second);
        }
    }
    ChordCorpusTables tables;
    std::map<std::string, std::uint16_t, std::less<>> index;
    for (auto const& token : tokens) {
        // Ids are 16-bit and capped at kMaxStrings, so an oversized vocabulary throws.
        if (tables.strings.size() >= chord_corpus_layout::kMaxStrings) throw std::runtime_error("too many corpus tokens");
        index.emplace(token, static_cast<std::uint16_t>(tables.strings.size()));
        tables.strings.push_back(token);
    }
    auto id = [&index](std::string const& token) {
        auto const found = index.find(token);
        if (found == index.end()) throw std::runtime_error("trigram token without bigrams: " + token);
        return found->second;
    };

    // Weighted masses, summed source by source in a fixed order so the floats never vary.
    using IdPair = std::pair<std::uint16_t, std::uint16_t>;
    using IdTriple = std::array<std::uint16_t, 3>;
    std::map<IdPair, double> bigramMass;
    std::vector<double> rowMass(tables.strings.size(), 0.0);
    std::map<IdTriple, double> trigramMass;
    std::map<IdPair, double> contextMass;
    std::map<IdPair, std::uint64_t> contextCount;
    for (auto const& source : sources) {
        // Each source's occurrences share its weight: with weight 0.5 and 200 bigram occurrences,
        // each counts 0.0025. The max with 1 avoids dividing by zero when a source has no bigrams.
        double const bigramScale = source.weight / static_cast<double>(std::max<std::uint64_t>(total(source.counts.bigrams), 1));
        double const trigramScale = source.weight / static_cast<double>(std::max<std::uint64_t>(total(source.counts.trigrams), 1));
        for (auto const& [pair, count] : source.counts.bigrams) {
            double const mass = static_cast<double>(count) * bigramScale;
            std::uint16_t const from = id(pair.first);
            bigramMass[{from, id(pair.second)}] += mass;
            rowMass[from] += mass;
        }
        for (auto const& [triple, count] : source.counts.trigrams) {
            double const mass = static_cast<double>(count) * trigramScale;
            IdTriple const ids{id(std::get<0>(triple)), id(std::get<1>(triple)), id(std::get<2>(triple))};
            trigramMass[ids] += mass;
            contextMass[{ids[0], ids[1]}] += mass;
            // Raw counts, independent of weights, decide the minContext cut below.
            contextCount[{ids[0], ids[1]}] += count;
        }
    }

    for (auto const& [pair, mass] : bigramMass) {
        // Probability of to given from: this pair's mass over all mass leaving from, summed over
        // sources, so each row adds up to 1.
        tables.bigrams.push_back({pair.first, pair.second, static_cast<float>(mass / rowMass[pair.first])});
    }
    for (auto const& [ids, mass] : trigramMass) {
        IdPair const context{ids[0], ids[1]};
        // Contexts seen fewer than minContext times in raw trigram counts are left out; the rest
        // divide by the context's total mass.
        if (contextCount.at(context) < minContext) continue;
        tables.trigrams.push_back({ids[0], ids[1], ids[2], static_cast<float>(mass / contextMass.at(context))});
    }
    return tables;
}

std::vector<std::uint8_t> chordCorpusImage(ChordCorpusTables const& tables) {
    CorpusByteWriter out;
    // Layout: magic, version, string count, the strings, then a u32 count of bigram records (from,
    // to, f32), then a u32 count of trigram records (previous, current, next, f32).
    out.raw(chord_corpus_layout::kMagic).u16(chord_corpus_layout::kVersion).u16(static_cast<std::uint16_t>(tables.strings.size()));
    for (auto const& token : tables.strings) out.str(token);
    out.u32(static_cast<std::uint32_t>(tables.bigrams.size()));
    for (auto const& b : tables.bigrams) out.u16(b.from).u16(b.to).f32(b.probability);
    out.u32(static_cast<std::uint32_t>(tables.trigrams.size()));
    for (auto const& t : tables.trigrams) out.u16(t.previous).u16(t.current).u16(t.next).f32(t.probability);
    return out.take();
}

}  // namespace tonquill::corpus_tool
