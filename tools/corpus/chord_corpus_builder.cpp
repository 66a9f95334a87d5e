#include "corpus/chord_corpus_builder.hpp"

#include <map>
#include <set>
#include <stdexcept>

#include "generation/corpus_byte_writer.hpp"
#include "generation/corpus_file_layout.hpp"

namespace tonquill::corpus_tool {
namespace {

using Pair = std::pair<std::string, std::string>;
using Triple = std::tuple<std::string, std::string, std::string>;

template <typename Map>
std::uint64_t total(Map const& counts) {
    std::uint64_t sum = 0;
    for (auto const& entry : counts) sum += entry.second;
    return sum;
}

std::uint16_t indexOf(std::map<std::string, std::uint16_t> const& index, std::string const& token) {
    return index.at(token);
}

}  // namespace

NgramCounts countTokenLists(std::vector<std::vector<std::string>> const& lists, bool cyclic) {
    NgramCounts counts;
    for (auto const& tokens : lists) {
        std::size_t const n = tokens.size();
        if (n < 2) continue;
        std::size_t const pairs = cyclic ? n : n - 1;
        for (std::size_t i = 0; i < pairs; ++i) ++counts.bigrams[{tokens[i], tokens[(i + 1) % n]}];
        std::size_t const triples = cyclic ? n : (n >= 3 ? n - 2 : 0);
        for (std::size_t i = 0; i < triples && n >= 3; ++i) {
            ++counts.trigrams[{tokens[i], tokens[(i + 1) % n], tokens[(i + 2) % n]}];
        }
    }
    return counts;
}

ChordCorpusTables combineCounts(std::vector<WeightedCounts> const& sources, std::uint64_t minContext) {
    // Weighted masses, summed source by source in a fixed order so the floats never vary.
    std::map<Pair, double> bigramMass;
    std::map<std::string, double> rowMass;
    std::map<Triple, double> trigramMass;
    std::map<Pair, double> contextMass;
    std::map<Pair, std::uint64_t> contextCount;
    for (auto const& source : sources) {
        double const bigramScale = source.weight / static_cast<double>(std::max<std::uint64_t>(total(source.counts.bigrams), 1));
        double const trigramScale = source.weight / static_cast<double>(std::max<std::uint64_t>(total(source.counts.trigrams), 1));
        for (auto const& [pair, count] : source.counts.bigrams) {
            double const mass = static_cast<double>(count) * bigramScale;
            bigramMass[pair] += mass;
            rowMass[pair.first] += mass;
        }
        for (auto const& [triple, count] : source.counts.trigrams) {
            double const mass = static_cast<double>(count) * trigramScale;
            trigramMass[triple] += mass;
            Pair const context{std::get<0>(triple), std::get<1>(triple)};
            contextMass[context] += mass;
            contextCount[context] += count;
        }
    }

    std::set<std::string> tokens;
    for (auto const& [pair, mass] : bigramMass) {
        tokens.insert(pair.first);
        tokens.insert(pair.second);
    }
    for (auto const& [triple, mass] : trigramMass) {
        if (contextCount[{std::get<0>(triple), std::get<1>(triple)}] < minContext) continue;
        tokens.insert(std::get<0>(triple));
        tokens.insert(std::get<1>(triple));
        tokens.insert(std::get<2>(triple));
    }
    if (tokens.size() > chord_corpus_layout::kMaxStrings) throw std::runtime_error("too many corpus tokens");

    ChordCorpusTables tables;
    std::map<std::string, std::uint16_t> index;
    for (auto const& token : tokens) {
        index.emplace(token, static_cast<std::uint16_t>(tables.strings.size()));
        tables.strings.push_back(token);
    }
    for (auto const& [pair, mass] : bigramMass) {
        auto const p = static_cast<float>(mass / rowMass.at(pair.first));
        tables.bigrams.push_back({indexOf(index, pair.first), indexOf(index, pair.second), p});
    }
    for (auto const& [triple, mass] : trigramMass) {
        Pair const context{std::get<0>(triple), std::get<1>(triple)};
        if (contextCount.at(context) < minContext) continue;
        auto const p = static_cast<float>(mass / contextMass.at(context));
        tables.trigrams.push_back({indexOf(index, std::get<0>(triple)), indexOf(index, std::get<1>(triple)),
                                   indexOf(index, std::get<2>(triple)), p});
    }
    return tables;
}

std::vector<std::uint8_t> chordCorpusImage(ChordCorpusTables const& tables) {
    CorpusByteWriter out;
    out.raw(chord_corpus_layout::kMagic).u16(chord_corpus_layout::kVersion).u16(static_cast<std::uint16_t>(tables.strings.size()));
    for (auto const& token : tables.strings) out.str(token);
    out.u32(static_cast<std::uint32_t>(tables.bigrams.size()));
    for (auto const& b : tables.bigrams) out.u16(b.from).u16(b.to).f32(b.probability);
    out.u32(static_cast<std::uint32_t>(tables.trigrams.size()));
    for (auto const& t : tables.trigrams) out.u16(t.previous).u16(t.current).u16(t.next).f32(t.probability);
    return out.take();
}

}  // namespace tonquill::corpus_tool
