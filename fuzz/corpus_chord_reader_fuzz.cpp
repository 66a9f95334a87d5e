// Feeds unscrambled bytes to the "cc.bin" reader (scrambling them first, as the file would be)
// and checks the loaded tables against the queries.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/corpus/scramble.hpp"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Stored probabilities are finite; a bridge's product of two may overflow to infinity, never NaN.
void checkRanked(tonquill::CorpusTransitionList const& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        check(!std::isnan(list[i].second));
        if (i > 0) check(list[i - 1].second >= list[i].second);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    using namespace tonquill;
    std::vector<std::uint8_t> file(data, data + size);
    scrambleCorpusBytes(CorpusFile::Chord, file);

    ChordCorpus corpus;
    bool const loaded = corpus.loadFromBinary(file.data(), file.size());
    check(loaded == (corpus.bigramRowCount() > 0));
    if (!loaded) return 0;

    // Probe with the first few strings of the table as the reader saw them.
    std::vector<std::string> tokens;
    for (std::size_t position = 8; position < size && tokens.size() < 4;) {
        std::size_t const length = data[position];
        if (position + 1 + length > size) break;
        tokens.emplace_back(reinterpret_cast<char const*>(data + position + 1), length);
        position += 1 + length;
    }
    for (auto const& a : tokens) {
        auto const followers = corpus.getFollowing(a, 1000);
        checkRanked(followers);
        for (auto const& [next, probability] : followers) {
            check(std::isfinite(probability));
            check(corpus.getTransitionProb(a, next) == probability);
        }
        for (auto const& b : tokens) {
            checkRanked(corpus.getBridge(a, b, 20));
            checkRanked(corpus.getFollowingWithContext(a, b, 20));
            for (auto const& c : tokens) check(std::isfinite(corpus.getTransitionProbWithContext(a, b, c)));
        }
    }
    return 0;
}
