/*
 * Checks the process-wide performance log. Appends are dropped while the log is switched off.
 * Consuming returns the collected lines in order, empties the log and leaves the switch unchanged.
 * Switching off discards what was collected, and lines appended from several threads at once all
 * arrive, each thread's in order.
 */
#include "tonquill/document/perf_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tonquill {
namespace {

class PerfLogTest : public ::testing::Test {
protected:
    // The log is process-wide: start and leave every test switched off and empty.
    void SetUp() override { setTonquillPerfLogEnabled(false); }
    // Switching off also discards any lines a test left uncollected, so later tests start empty.
    void TearDown() override { setTonquillPerfLogEnabled(false); }
};

TEST_F(PerfLogTest, OffDropsLines) {
    EXPECT_FALSE(tonquillPerfLogEnabled());
    appendTonquillPerfLog("ignored");
    EXPECT_TRUE(consumeTonquillPerfLog().empty());
}

TEST_F(PerfLogTest, ConsumeTakesLinesInOrderAndKeepsSwitch) {
    setTonquillPerfLogEnabled(true);
    appendTonquillPerfLog("first");
    appendTonquillPerfLog("second");
    EXPECT_EQ(consumeTonquillPerfLog(), (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(consumeTonquillPerfLog().empty());
    EXPECT_TRUE(tonquillPerfLogEnabled());
    appendTonquillPerfLog("third");
    EXPECT_EQ(consumeTonquillPerfLog(), (std::vector<std::string>{"third"}));
}

TEST_F(PerfLogTest, SwitchingOffDiscardsCollectedLines) {
    setTonquillPerfLogEnabled(true);
    appendTonquillPerfLog("a");
    appendTonquillPerfLog("b");
    // Off-then-on empties the log: the lines are gone by the time it is switched on again.
    setTonquillPerfLogEnabled(false);
    setTonquillPerfLogEnabled(true);
    EXPECT_TRUE(consumeTonquillPerfLog().empty());
}

TEST_F(PerfLogTest, SwitchingOnAgainKeepsCollectedLines) {
    setTonquillPerfLogEnabled(true);
    appendTonquillPerfLog("a");
    // Switching on while already on is not a reset, so the one line stays.
    setTonquillPerfLogEnabled(true);
    EXPECT_EQ(consumeTonquillPerfLog().size(), 1u);
}

TEST_F(PerfLogTest, ConcurrentWritersLoseNothing) {
    setTonquillPerfLogEnabled(true);
    constexpr int kThreads = 4;
    // Four writers of 500 lines each give 2000 lines, each tagged "thread:index".
    constexpr int kLines = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) appendTonquillPerfLog(std::to_string(t) + ":" + std::to_string(i));
        });
    }
    // Drain while they write; each writer's lines must still come out complete and in order.
    std::vector<std::string> all;
    auto drain = [&all] {
        for (auto& line : consumeTonquillPerfLog()) all.push_back(std::move(line));
    };
    while (all.size() < kThreads * kLines / 2) drain();
    for (auto& w : writers) w.join();
    drain();
    // After the join and a final drain, the count must be exactly 2000: nothing lost and nothing
    // duplicated.
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kLines));
    // next[t] is the index expected next from thread t. Threads may interleave, but each thread's
    // lines must come out as 0, 1, 2 and so on up to 499.
    std::vector<int> next(kThreads, 0);
    for (auto const& line : all) {
        auto const colon = line.find(':');
        int const t = std::stoi(line.substr(0, colon));
        EXPECT_EQ(std::stoi(line.substr(colon + 1)), next[t]++);
    }
}

}  // namespace
}  // namespace tonquill
