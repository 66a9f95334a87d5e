/*
 * Whole-file text reads and binary writes for the corpus tool, where every failure throws
 * std::runtime_error naming the path. readTextFile sizes its buffer from the end position before
 * reading the whole file, and the byte-vector writeFile copies its bytes into a string and
 * forwards to the string overload.
 */
#include "corpus/file_io.hpp"

#include <fstream>
#include <stdexcept>

namespace tonquill::corpus_tool {

std::string readTextFile(std::string const& path) {
    // Opening at the end (ate) lets tellg report the file size without a separate seek; the stream
    // is then rewound to read everything in one call.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + path);
    auto const size = in.tellg();
    if (size < 0) throw std::runtime_error("cannot read " + path);
    std::string text(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    in.read(text.data(), size);
    if (!in) throw std::runtime_error("cannot read " + path);
    return text;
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
