#include "corpus/file_io.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tonquill::corpus_tool {

std::string readTextFile(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(std::string const& path, std::string const& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void writeFile(std::string const& path, std::vector<std::uint8_t> const& bytes) {
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace tonquill::corpus_tool
