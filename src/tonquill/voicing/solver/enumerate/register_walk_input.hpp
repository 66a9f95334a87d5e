// What a register walk enumerates: a chord's pitch classes in one window, with the size, span and
// bass rules. Read by the register walk and by the ceiling it cuts branches by.
#pragma once

#include <cstdint>
#include <vector>

namespace tonquill::detail {

// The same voicings as enumeration lists (every set of distinct grid notes in the window covering
// the chord's pitch classes, with the size, span and bass rules), in another order.
struct RegisterWalkInput {
    std::vector<int> set;  // distinct pitch classes, ascending
    std::vector<std::int64_t> bases;
    std::int64_t floor = 0;  // notes within [floor, ceiling]
    std::int64_t ceiling = 0;
    std::int64_t minSpan = 0;
    std::int64_t maxSpan = 0;
    std::int64_t smallest = 0;  // note counts, the fixed bass included
    std::int64_t largest = 0;
    bool allowDoubling = false;    // without it every pitch class sounds once
    bool bassFixed = false;        // the lowest note has pitch class bassPc
    int bassPc = 0;
    std::uint16_t requiredBassMask = 0;  // otherwise the lowest note's pitch class is one of these
};

}  // namespace tonquill::detail
