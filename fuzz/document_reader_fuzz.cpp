// Fuzzes the project document reader with arbitrary bytes: whatever it accepts must write, read
// again and write to the same compact text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/document/project_document.hpp"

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
    } catch (nlohmann::json::exception const&) {
        return 0;  // a missing member or one of the wrong type: the library's own error
    } catch (std::runtime_error const&) {
        return 0;  // a value of the wrong shape: the codec's fixed-message errors
    }
    std::string const first = tonquill::projectDocumentToJson(document).dump();
    std::string const second =
        tonquill::projectDocumentToJson(tonquill::projectDocumentFromJson(nlohmann::json::parse(first))).dump();
    if (first != second) std::abort();
    return 0;
}
