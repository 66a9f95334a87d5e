// A fresh folder used as HOME while a benchmark runs, removed afterwards. Used by the benchmarks
// that reach the settings store or the preset libraries.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tonquill::bench {

struct BenchHome {
    BenchHome() {
        path = (std::filesystem::temp_directory_path() / "tonquill-bench-XXXXXX").string();
        if (::mkdtemp(path.data()) == nullptr) std::abort();
        ::setenv("HOME", path.c_str(), 1);
    }
    ~BenchHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    BenchHome(BenchHome const&) = delete;
    BenchHome& operator=(BenchHome const&) = delete;
    std::string path;
};

}  // namespace tonquill::bench
