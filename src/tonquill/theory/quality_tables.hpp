// The process-wide chord-quality catalogue: canonical symbols with intervals, and alias spellings.
// Built once on first use (thread-safe) and read-only afterwards; read by the quality lookup.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tonquill {

// Transparent hashing so lookups by string_view allocate nothing.
struct QualityTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

using CanonicalQualityTable =
    std::unordered_map<std::string, std::vector<int>, QualityTextHash, std::equal_to<>>;
using QualityAliasTable =
    std::unordered_map<std::string, std::string, QualityTextHash, std::equal_to<>>;

// 382 canonical symbols -> intervals.
CanonicalQualityTable const& canonicalQualityTable();
// 1646 accepted spellings -> canonical symbol.
QualityAliasTable const& qualityAliasTable();

}  // namespace tonquill
