// Where a rendered phrase puts each slot's bass note (main clip only, both clips, bass clip only);
// read by the phrase renderer, the render request handler and the document session.
#pragma once

#include <cstdint>

namespace tonquill {

enum class BassDisposition : std::uint8_t {
    none = 0,
    duplicate = 1,
    migrate = 2,
};

}  // namespace tonquill
