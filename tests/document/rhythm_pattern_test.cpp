/*
 * Tests the built-in rhythm pattern table from rhythmPatterns() and its JSON catalogue from
 * rhythmPatternsJson(). It checks the table's size, its category runs and total event count, and
 * that every call returns the same object. It also checks that each pattern passes
 * normalizeRhythmEvents unchanged under the project contract, spot-checks some entries, and checks
 * that the catalogue is keyed by id with a distinct order for each entry.
 */
#include "tonquill/document/rhythm_pattern.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tonquill/document/document_contract.hpp"
#include "tonquill/document/rhythm_event_normalization.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

// A linear search with an exact string comparison. The returned pointer points into the shared
// table, which stays the same object between calls, so it remains valid.
RhythmPattern const* findPattern(std::string const& id) {
    for (auto const& p : rhythmPatterns()) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

TEST(RhythmPatterns, TableSizeCategoriesAndEventCount) {
    auto const& patterns = rhythmPatterns();
    ASSERT_EQ(patterns.size(), 40u);
    std::size_t events = 0;
    std::vector<std::pair<std::string, int>> categories;
    for (auto const& p : patterns) {
        events += p.events.size();
        // A new pair starts whenever the category changes, so a category split into two runs would
        // appear twice. The expected list therefore proves each category is contiguous and in this
        // order: 7 + 8 + 10 + 5 + 10 = 40.
        if (categories.empty() || categories.back().first != p.category) categories.push_back({p.category, 0});
        ++categories.back().second;
    }
    EXPECT_EQ(events, 531u);
    EXPECT_EQ(categories, (std::vector<std::pair<std::string, int>>{
                              {"Basic", 7}, {"Groove", 8}, {"Electronic", 10}, {"Hip Hop & Latin", 5},
                              {"Split Voice", 10}}));
    // The same address on each call shows a single stored table rather than a fresh copy.
    EXPECT_EQ(&patterns, &rhythmPatterns());
}

TEST(RhythmPatterns, EveryPatternKeepsTheTableInvariants) {
    std::set<std::string> ids;
    json const& contract = projectDocumentContract();
    for (auto const& p : rhythmPatterns()) {
        // insert reports false in .second when the id is already present.
        EXPECT_TRUE(ids.insert(p.id).second) << "duplicate " << p.id;
        EXPECT_EQ(p.lengthSteps, 16) << p.id;
        EXPECT_LE(p.events.size(), 48u) << p.id;
        json events = json::array();
        for (auto const& e : p.events) {
            EXPECT_EQ(e.velocity, 100) << p.id;
            // The event is rebuilt with the member names normalizeRhythmEvents expects, so the
            // output can be compared with this input.
            events.push_back({{"offset", e.offset}, {"duration", e.duration}, {"part", e.part}, {"velocity", e.velocity}});
        }
        // Inside the bar, no overlaps within a part, already in canonical order.
        EXPECT_EQ(normalizeRhythmEvents(events, p.lengthSteps, contract, "Pattern"), events) << p.id;
    }
}

TEST(RhythmPatterns, SelectedEntries) {
    auto const* whole = findPattern("whole");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->name, "Whole Notes");
    // All three parts hold one 16-step note from offset 0, listed bass, middle, top as canonical
    // order requires.
    EXPECT_EQ(whole->events, (std::vector<RhythmEvent>{{0, 16, "bass", 100}, {0, 16, "middle", 100}, {0, 16, "top", 100}}));

    auto const* sixteenth = findPattern("sixteenth");
    ASSERT_NE(sixteenth, nullptr);
    // One event per step per part, 16 × 3 = 48, which is the contract maximum. In canonical order
    // the last event is offset 15, top.
    EXPECT_EQ(sixteenth->events.size(), 48u);
    EXPECT_EQ(sixteenth->events.back(), (RhythmEvent{15, 1, "top", 100}));

    auto const* arpDown = findPattern("split-arp-down");
    ASSERT_NE(arpDown, nullptr);
    // The parts descend from top to bass, and the bass note, 8 + 8, ends exactly at step 16.
    EXPECT_EQ(arpDown->events, (std::vector<RhythmEvent>{{0, 4, "top", 100}, {4, 4, "middle", 100}, {8, 8, "bass", 100}}));

    auto const* gospel = findPattern("split-5");
    ASSERT_NE(gospel, nullptr);
    std::vector<std::string> partsAtEight;
    for (auto const& e : gospel->events) {
        // The parts are collected in table order, so expecting bass then top also checks their
        // order and that middle has no event at step 8.
        if (e.offset == 8) partsAtEight.push_back(e.part);
    }
    EXPECT_EQ(partsAtEight, (std::vector<std::string>{"bass", "top"}));

    auto const* funk = findPattern("funk-2");
    ASSERT_NE(funk, nullptr);
    EXPECT_EQ(funk->description, "On the one!");
    // Index 3 is counted in the table's canonical order, not in the order the events are heard.
    EXPECT_EQ(funk->events[3], (RhythmEvent{6, 1, "bass", 100}));

    EXPECT_EQ(findPattern("Whole"), nullptr);  // ids are case-sensitive
}

TEST(RhythmPatterns, CatalogueJson) {
    json const catalogue = rhythmPatternsJson();
    ASSERT_TRUE(catalogue.is_object());
    EXPECT_EQ(catalogue.size(), 40u);
    // Each catalogue value carries name, description, category, order, lengthSteps and the events
    // under "pattern". The id is the key, not a member.
    EXPECT_EQ(catalogue.at("whole"), json::parse(R"({"name":"Whole Notes","description":"One four-beat note per bar",
        "category":"Basic","order":0,"lengthSteps":16,"pattern":[
        {"offset":0,"duration":16,"part":"bass","velocity":100},
        {"offset":0,"duration":16,"part":"middle","velocity":100},
        {"offset":0,"duration":16,"part":"top","velocity":100}]})"));
    EXPECT_EQ(catalogue.at("split-reggae").at("order"), 39);
    EXPECT_EQ(catalogue.at("split-reggae").at("category"), "Split Voice");
    EXPECT_EQ(catalogue.at("hiphop-2").at("pattern").size(), 9u);
    // Every position 0-39 appears once.
    std::set<int> orders;
    for (auto const& [id, entry] : catalogue.items()) orders.insert(entry.at("order").get<int>());
    EXPECT_EQ(orders.size(), 40u);
    EXPECT_EQ(*orders.rbegin(), 39);
}

}  // namespace
}  // namespace tonquill
