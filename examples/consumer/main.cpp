// Voices a chord through the engine's request path and prints the reply line.
#include <iostream>

#include "core/core_dispatch.hpp"
#include "core/request_line.hpp"

int main() {
    auto reply = tonquill::answerRequestLine(
        R"({"type": "generate_voicing", "chord": "Ebmaj9", "style": "kenny-barron", "octave": 3})",
        tonquill::kCoreVersionText);
    std::cout << reply.value_or("no reply") << '\n';
    return reply && reply->find(R"("notes":[51,58,65,67,74])") != std::string::npos ? 0 : 1;
}
