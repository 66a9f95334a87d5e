// Reading the JSON form of the chord corpus.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "tonquill/generation/corpus/chord_corpus.hpp"

namespace tonquill {

namespace {

// A JSON number as a probability; none when it is not finite in single precision (the sorts need
// finite values). A value that is not a number throws the library's type error.
std::optional<float> probabilityOf(nlohmann::json const& value) {
    double const wide = value.get<double>();
    if (!std::isfinite(wide) || std::fabs(wide) > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::nullopt;
    }
    return static_cast<float>(wide);
}

// Integers wrap as the library converts them; fractions truncate and saturate to 0..2^32-1 instead
// of overflowing the conversion.
std::uint32_t counterOf(nlohmann::json const& value) {
    if (value.is_number_float()) {
        double const wide = value.get<double>();
        if (!(wide > 0.0)) return 0;
        if (wide >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
        return static_cast<std::uint32_t>(wide);
    }
    return value.get<std::uint32_t>();
}

// Keys of a JSON object are unique, so a row only needs putting into id order.
template <typename List>
void sortById(List& byId) {
    std::sort(byId.begin(), byId.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
}

}  // namespace

bool ChordCorpus::loadFromJson(std::string const& text) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (nlohmann::json::parse_error const&) {
        return false;
    }
    clearTables();
    if (!document.is_object()) return false;

    try {
        if (auto const bigrams = document.find("bigrams"); bigrams != document.end()) {
            for (auto const& [token, followers] : bigrams->get_ref<nlohmann::json::object_t const&>()) {
                TokenId const from = intern(token);
                bigramRow(from);  // a token with no followers still has its (empty) row
                for (auto const& [following, value] : followers.get_ref<nlohmann::json::object_t const&>()) {
                    auto const probability = probabilityOf(value);
                    TokenId const to = intern(following);
                    if (probability) m_bigramRows[from].byId.emplace_back(to, *probability);
                }
                sortById(m_bigramRows[from].byId);
                listRow(m_bigramRows[from]);
            }
        }
        if (auto const trigrams = document.find("trigrams"); trigrams != document.end()) {
            for (auto const& [contextKey, followers] : trigrams->get_ref<nlohmann::json::object_t const&>()) {
                std::uint32_t const context = internContext(contextKey);
                for (auto const& [following, value] : followers.get_ref<nlohmann::json::object_t const&>()) {
                    auto const probability = probabilityOf(value);
                    if (!probability) continue;
                    TokenId const next = intern(following);
                    m_trigramRows[context].byId.emplace_back(next, *probability);
                }
                sortById(m_trigramRows[context].byId);
                listRow(m_trigramRows[context]);
            }
        }
        if (auto const metadata = document.find("metadata"); metadata != document.end() && metadata->is_object()) {
            std::pair<char const*, std::uint32_t*> const counters[] = {
                {"totalSongs", &m_totalSongs},
                {"totalChords", &m_totalChords},
                {"distinctRomans", &m_distinctRomans},
                {"bigramTransitions", &m_bigramTransitions},
                {"trigramTransitions", &m_trigramTransitions},
            };
            for (auto const& [name, counter] : counters) {
                if (auto const it = metadata->find(name); it != metadata->end()) *counter = counterOf(*it);
            }
        }
    } catch (nlohmann::json::exception const&) {
        // The row being read when the error struck keeps its entries, searchable but unlisted.
        for (Row& row : m_bigramRows) sortById(row.byId);
        for (Row& row : m_trigramRows) sortById(row.byId);
        indexPredecessors();
        return false;
    }
    indexPredecessors();
    return m_bigramRowCount > 0;
}

}  // namespace tonquill
