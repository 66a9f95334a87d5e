// The project-document contract compiled into the program (shapes, defaults, limits, enums)
// and its once-parsed copy; read by the document reader, the initial document and the validators.
#pragma once

#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace tonquill {

// The contract as one zero-terminated JSON text.
extern char const kProjectDocumentContractJson[];

// A fresh parse of the contract text (exceptions on, comments off). Throws the JSON
// library's parse error if the text does not parse.
nlohmann::json parseProjectDocumentContract();

// The process-wide parsed copy, built once on first use (thread-safe) and never changed.
// A failed first parse is retried on the next call.
nlohmann::json const& projectDocumentContract();

// Reads a contract number as int32 (schemaVersion, minimum, maximum, step, step counts).
// Throws the JSON library's type error "type must be number, but is ..." for a non-number.
std::int32_t readContractInt32(nlohmann::json const& value);

// Reads a contract number as an unsigned size (maximumEvents, attackOrderPageCount);
// negative values read as 0. Throws the same type error for a non-number.
std::size_t readContractSize(nlohmann::json const& value);

}  // namespace tonquill
