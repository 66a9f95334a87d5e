// tonquill-run: answers core requests, one JSON object per line, from a file or standard input,
// with one compact JSON reply line each on standard output, as the host bridge answers them.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "core/core_dispatch.hpp"
#include "core/request_line.hpp"

namespace {

constexpr char kUsage[] =
    "usage: tonquill-run [REQUESTS.jsonl]\n"
    "Reads one JSON request per line (standard input without a file, or with \"-\") and writes one\n"
    "reply line {\"payload\": ..., \"type\": ...} per request. A line without \"type\" has its type\n"
    "inferred from its members; blank lines are skipped.\n";

int answerAll(std::istream& in, bool interactive) {
    std::string const version = tonquill::kCoreVersionText;
    std::string line;
    while (std::getline(in, line)) {
        std::optional<std::string> const reply = tonquill::answerRequestLine(line, version);
        if (!reply) continue;
        std::cout << *reply << '\n';
        if (interactive) std::cout.flush();
    }
    std::cout.flush();
    if (in.bad()) {
        std::cerr << "tonquill-run: read error\n";
        return 1;
    }
    return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
        std::cerr << kUsage;
        return argc > 2 ? 2 : 0;
    }

    // Corpus start-up belongs here, before the first request: once the generation layer reads its
    // corpus files ("cc.bin", "pc.bin"), load them once from the resources folder, as the host
    // object does at construction; local generation and suggestions need them.

    if (argc == 1 || std::strcmp(argv[1], "-") == 0) return answerAll(std::cin, isatty(STDIN_FILENO) != 0);
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::cerr << "tonquill-run: cannot open " << argv[1] << ": " << std::strerror(errno) << '\n';
        return 2;
    }
    return answerAll(file, false);
}
