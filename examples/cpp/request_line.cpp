// examples/cpp/request_line.cpp: any core request as one JSON line, answered as the page would be
// answered (docs/requests.md lists them all).
#include <iostream>
#include <optional>
#include <string>

#include "tonquill/core/core_dispatch.hpp"
#include "tonquill/core/request_line.hpp"

int main() {
    std::optional<std::string> const reply =
        tonquill::answerRequestLine(R"({"type": "parse_chord", "chord": "Dm7"})", tonquill::kCoreVersionText);
    std::cout << reply.value_or("no reply") << '\n';
    return reply == R"({"payload":{"category":"minor","quality":"m7","root":"D","symbol":"Dm7"},"type":"parse_result"})"
               ? 0
               : 1;
}
