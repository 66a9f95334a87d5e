// The memory of the last accepted local progressions, by signature ("0:m7:-|7:7:11"), so that a new
// request prefers a progression it has not just given. Kept by the local generation request handler.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "tonquill/generation/local/progression_generator.hpp"

namespace tonquill {

// root:quality:bass ("-" without one) per chord, joined by "|", ASCII lower-cased.
std::string localResultSignature(std::vector<LocalGeneratedChord> const& chords);

class RecentLocalResults {
public:
    static constexpr std::size_t kCapacity = 10;

    bool contains(std::string const& signature) const;
    // Moves the signature to the front (once), dropping the oldest beyond kCapacity.
    void accept(std::string const& signature);
    std::deque<std::string> const& entries() const { return m_entries; }  // most recent first

private:
    std::deque<std::string> m_entries;
};

}  // namespace tonquill
