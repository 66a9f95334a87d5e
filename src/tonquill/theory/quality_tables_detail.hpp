// Builders behind the process-wide quality tables, and the canonical symbol list they start from.
// Called once by the table accessors; the benchmark calls the builders to measure their cost.
#pragma once

#include <span>
#include <string_view>

#include "tonquill/theory/quality_tables.hpp"

namespace tonquill::detail {

// The 382 canonical symbols, grouped by head; the order carries no meaning for readers.
std::span<std::string_view const> canonicalQualitySymbols();

// Fresh copies of the two tables; the accessors keep the only long-lived ones.
CanonicalQualityTable buildCanonicalQualityTable();
QualityAliasTable buildQualityAliasTable();

}  // namespace tonquill::detail
