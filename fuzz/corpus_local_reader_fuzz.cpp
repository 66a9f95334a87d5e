// Feeds unscrambled bytes to the "pc.bin" reader (scrambling them first, as the file would be)
// and checks the invariants of what it keeps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tonquill/generation/corpus/local_progression_corpus.hpp"
#include "tonquill/generation/corpus/scramble.hpp"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    using namespace tonquill;
    std::vector<std::uint8_t> file(data, data + size);
    // The reader expects the scrambled form, so the fuzz bytes stand for the file's plain content
    // and are scrambled first.
    scrambleCorpusBytes(CorpusFile::LocalProgression, file);

    LocalProgressionCorpus corpus;
    bool const loaded = corpus.loadFromBinary(file.data(), file.size());
    // A failed load must keep no vocabularies, and a successful one at least one pool; pools are
    // still walked below after a failed load, but the vocabulary checks are skipped.
    if (!loaded) check(corpus.vocabularies().empty());
    if (loaded) check(!corpus.pools().empty());

    for (auto const& [genre, byLength] : corpus.pools()) {
        for (auto const& [length, list] : byLength) {
            // A pool length must fit in one byte, 0 to 255.
            check(length >= 0 && length <= 255);
            // The lookup must return the stored list itself, not a copy.
            check(corpus.getPool(genre, length) == &list);
            for (std::size_t i = 0; i < list.size(); ++i) {
                auto const& candidate = list[i];
                // A candidate's index equals its position in its pool.
                check(candidate.index == i);
                check(candidate.numeralCaseClass <= 2);
                if (!loaded) continue;
                auto const* vocabulary = corpus.getVocabulary(genre, candidate.modeFamily, candidate.subcategory);
                check(vocabulary != nullptr);
                // Each token of a candidate, and of its source, must be found in the vocabulary of
                // its genre, mode family and subcategory.
                for (auto const& token : candidate.romans) check(vocabulary->count(token) == 1);
                for (auto const& token : candidate.sourceRomans) check(vocabulary->count(token) == 1);
            }
        }
    }
    return 0;
}
