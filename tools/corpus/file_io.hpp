// Whole-file reads and writes for the corpus tool; both throw std::runtime_error with the path.
// Called by the import and build stages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tonquill::corpus_tool {

std::string readTextFile(std::string const& path);
void writeFile(std::string const& path, std::string const& bytes);
void writeFile(std::string const& path, std::vector<std::uint8_t> const& bytes);

}  // namespace tonquill::corpus_tool
