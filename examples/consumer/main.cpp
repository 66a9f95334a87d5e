// Voices a chord and generates a progression through the engine's request path, printing each
// reply line. Generation reads the corpus files, loaded once per process first.
#include <iostream>
#include <string>

#include "tonquill/core/core_dispatch.hpp"
#include "tonquill/core/request_line.hpp"
#include "tonquill/generation/corpus/init.hpp"

int main() {
    auto const voiced = tonquill::answerRequestLine(
        R"({"type": "generate_voicing", "chord": "Ebmaj9", "style": "kenny-barron", "octave": 3})",
        tonquill::kCoreVersionText);
    std::cout << voiced.value_or("no reply") << '\n';

    tonquill::CorpusInitStatus const& corpora = tonquill::initializeCorpusDataFromResourceDirOnce(TONQUILL_RESOURCES_DIR);
    if (!corpora.message.empty()) std::cerr << corpora.message << '\n';
    auto const generated = tonquill::answerRequestLine(
        R"({"type": "generate_local_progression", "genre": "Rock", "length": 4, "key": {"root": "E", "mode": "minor"}})",
        tonquill::kCoreVersionText);
    std::cout << generated.value_or("no reply") << '\n';

    bool const ok = voiced && voiced->find(R"("notes":[51,58,65,67,74])") != std::string::npos && generated &&
                    generated->find(R"("type":"local_progression_result")") != std::string::npos;
    return ok ? 0 : 1;
}
