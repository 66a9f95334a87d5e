// The corpus tool: "import SOURCES DATA" derives data/corpus from the annotated sources;
// "build DATA RESOURCES" writes cc.bin, cc-minor.bin and pc.bin from data/corpus and validates them;
// "templates DATA" lists the pc.bin templates for review; "probe FILE" checks modal templates.
#include <cstdio>
#include <exception>
#include <string>

#include "corpus/corpus_build.hpp"
#include "corpus/corpus_import.hpp"
#include "corpus/file_io.hpp"
#include "corpus/modal_templates.hpp"

int main(int argc, char** argv) {
    using namespace tonquill::corpus_tool;
    // With no arguments the command is empty and falls through to the usage message.
    std::string const command = argc > 1 ? argv[1] : "";
    // The two read-only commands take exactly one path; templates prints the templates text of a
    // corpus built from the data directory.
    if (argc == 3 && (command == "templates" || command == "probe")) {
        try {
            std::fputs(command == "probe" ? probeModalTemplates(readModalTemplates(readTextFile(argv[2]))).c_str()
                                          : buildCorpus(argv[2]).templates.c_str(),
                       stdout);
            return 0;
        } catch (std::exception const& error) {
            std::fprintf(stderr, "tonquill_corpus: %s\n", error.what());
            return 1;
        }
    }
    // Any other command or argument count prints usage and exits 2, unlike the 1 used for runtime
    // errors.
    if (argc != 4 || (command != "import" && command != "build")) {
        std::fprintf(stderr, "usage: tonquill_corpus import SOURCES_DIR DATA_DIR\n"
                             "       tonquill_corpus build DATA_DIR RESOURCES_DIR\n"
                             "       tonquill_corpus templates DATA_DIR\n"
                             "       tonquill_corpus probe MODAL_TEMPLATES_FILE\n");
        return 2;
    }
    try {
        if (command == "import") {
            // Prints one line of counts for each source that import read.
            for (auto const& s : importCorpusSources(argv[2], argv[3])) {
                std::printf("%s: songs %zu, left out %zu, sections %zu, lines %zu, tokens %zu, chords dropped %zu\n",
                            s.name.c_str(), s.songsRead, s.songsSkipped, s.sections, s.runs, s.tokens, s.chordsDropped);
            }
            return 0;
        }
        // Only build can reach this line, because the check above admits only import and build
        // here.
        auto const report = buildCorpusFiles(argv[2], argv[3]);
        std::fputs(report.c_str(), stdout);
        return 0;
    } catch (std::exception const& error) {
        std::fprintf(stderr, "tonquill_corpus: %s\n", error.what());
        return 1;
    }
}
