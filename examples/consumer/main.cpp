// Voices a chord and generates a progression through the engine's request path, printing each
// reply line. Generation reads the corpus files, loaded once per process first: from the copy
// installed beside the program (tonquill_install_corpus), else from the one its build read.
#include <filesystem>
#include <iostream>
#include <string>

#include "tonquill/core/core_dispatch.hpp"
#include "tonquill/core/request_line.hpp"
#include "tonquill/generation/corpus/init.hpp"

namespace {

std::string corpusFolder(char const* argv0) {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) program = std::filesystem::absolute(argv0, error);
    std::filesystem::path const installed = program.parent_path() / TONQUILL_INSTALLED_RESOURCES_DIR;
    return std::filesystem::exists(installed / "pc.bin", error) ? installed.lexically_normal().string()
                                                               : std::string(TONQUILL_RESOURCES_DIR);
}

}  // namespace

int main(int, char** argv) {
    auto const voiced = tonquill::answerRequestLine(
        R"({"type": "generate_voicing", "chord": "Ebmaj9", "style": "kenny-barron", "octave": 3})",
        tonquill::kCoreVersionText);
    std::cout << voiced.value_or("no reply") << '\n';

    std::string const folder = corpusFolder(argv[0]);
    tonquill::CorpusInitStatus const& corpora = tonquill::initializeCorpusDataFromResourceDirOnce(folder);
    if (!corpora.message.empty()) {
        std::cerr << corpora.message << " (looked in " << folder << " for cc.bin, cc-minor.bin and pc.bin)\n";
    }
    auto const generated = tonquill::answerRequestLine(
        R"({"type": "generate_local_progression", "genre": "Rock", "length": 4, "key": {"root": "E", "mode": "minor"}})",
        tonquill::kCoreVersionText);
    std::cout << generated.value_or("no reply") << '\n';

    bool const ok = voiced && voiced->find(R"("notes":[51,58,65,67,74])") != std::string::npos && generated &&
                    generated->find(R"("type":"local_progression_result")") != std::string::npos;
    return ok ? 0 : 1;
}
