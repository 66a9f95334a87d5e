/*
 * Builds the chord signature that the recent-results memory keys on, and keeps a most-recent-first
 * list of at most kCapacity distinct signatures. accept refreshes a signature that is already held
 * instead of adding it again.
 */
#include "tonquill/generation/local/recent_local_results.hpp"

#include <algorithm>

namespace tonquill {

std::string localResultSignature(std::vector<LocalGeneratedChord> const& chords) {
    std::string signature;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        if (i != 0) signature += '|';
        signature += std::to_string(chords[i].root);
        signature += ':';
        signature += chords[i].quality;
        signature += ':';
        signature += chords[i].bass ? std::to_string(*chords[i].bass) : std::string("-");
    }
    // Only the quality text can hold letters, so lower-casing makes qualities that differ only in
    // letter case share one signature.
    for (char& c : signature) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return signature;
}

bool RecentLocalResults::contains(std::string const& signature) const {
    return std::find(m_entries.begin(), m_entries.end(), signature) != m_entries.end();
}

void RecentLocalResults::accept(std::string const& signature) {
    // Erasing first keeps each signature once, so a repeat moves to the front instead of taking a
    // second slot.
    std::erase(m_entries, signature);
    m_entries.push_front(signature);
    while (m_entries.size() > kCapacity) m_entries.pop_back();
}

}  // namespace tonquill
