// Fuzzes the project document reader with arbitrary bytes: whatever it accepts must write, read
// again and write to the same compact text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "document/project_document.hpp"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    nlohmann::json input;
    try {
        input = nlohmann::json::parse(data, data + size);
    } catch (nlohmann::json::exception const&) {
        return 0;
    }
    tonquill::ProjectDocument document;
    try {
        document = tonquill::projectDocumentFromJson(input);
    } catch (std::exception const&) {
        return 0;  // the session answers every standard exception with an error reply
    }
    std::string const first = tonquill::projectDocumentToJson(document).dump();
    std::string const second =
        tonquill::projectDocumentToJson(tonquill::projectDocumentFromJson(nlohmann::json::parse(first))).dump();
    if (first != second) std::abort();
    return 0;
}
