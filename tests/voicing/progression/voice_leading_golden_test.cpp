// Voice leading must keep every reply it gave when it was recorded: a fixed-seed set of voice-led
// progression requests (every key, both modes, every style and mixed ones, slash chords,
// inversions, anchors, bass changes on and off, a few that find no voicing) and of document-like
// sessions that retype their text, compared by hash with the recorded replies, their debug lines
// and performance-log lines (times and thread masked). A sample is kept as full text, so a
// mismatch there shows what changed.
//
// Re-record (only when a reply is meant to change):
//   TONQUILL_RECORD_VOICE_LEADING_GOLDEN=1 build/tests/tonquill_voicing_solver_tests --gtest_filter='VoiceLeadingGolden*'
// Under the sanitizers one block in eight runs (TONQUILL_VOICE_LEADING_GOLDEN_FULL=1 runs all);
// TONQUILL_GOLDEN_SAMPLE=N runs one in N in any build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/perf_log.hpp"
#include "tonquill/voicing/progression/voicing.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/solver/base/test_hooks_detail.hpp"
#include "tonquill/voicing/solver/search/voicer_port.hpp"
#include "random_request_support.hpp"


namespace tonquill {
namespace {

using nlohmann::json;

constexpr std::uint32_t kSeed = 20261215;
constexpr int kRequests = 2048;
constexpr int kBlock = 16;  // requests between two clears of the thread's caches
constexpr int kSessions = 96;
constexpr int kSampleEvery = 97;  // one reply in this many is kept as full text

using tonquill::testing::Dice;
using tonquill::testing::environmentSetting;
using tonquill::testing::fnv;
using tonquill::testing::kRandomKeyRoots;
using tonquill::testing::kRandomRoots;
using tonquill::testing::kRandomStyles;
using tonquill::testing::randomManualMidi;

// A larger set with another seed can be recorded elsewhere and checked the same way, to compare two
// builds: TONQUILL_VOICE_LEADING_GOLDEN_FILE, _SEED and _REQUESTS.
std::string goldenPath() {
    if (char const* path = std::getenv("TONQUILL_VOICE_LEADING_GOLDEN_FILE")) return path;
    return std::string(TONQUILL_SOURCE_DIR) + "/tests/voicing/progression/data/voice_leading_golden.txt";
}

std::uint32_t seed() { return static_cast<std::uint32_t>(environmentSetting("TONQUILL_VOICE_LEADING_GOLDEN_SEED", static_cast<int>(kSeed))); }
int requestCount() { return environmentSetting("TONQUILL_VOICE_LEADING_GOLDEN_REQUESTS", kRequests); }

bool recording() { return std::getenv("TONQUILL_RECORD_VOICE_LEADING_GOLDEN") != nullptr; }

// Blocks run: every one, or the sample (one in eight under the sanitizers); `spread` runs one in that
// many of those.
bool runsBlock(int block, int spread = 1) {
    spread *= tonquill::testing::goldenSampleSpread(8, "TONQUILL_VOICE_LEADING_GOLDEN_FULL", recording());
    return block % spread == 0;
}

std::vector<std::string> const kQualities = {"", "m", "7", "maj7", "m7", "m7b5", "dim7", "6", "m6", "9", "maj9", "m9",
                                             "13", "7b9", "7#11", "sus4", "7sus4", "add9", "aug", "11", "m11", "7#9",
                                             "dim", "mMaj7", "7b13", "69", "7alt", "maj7#11", "m7b9"};

std::string randomChord(Dice& dice) {
    // The quality is drawn before the root, in two statements: the operands of + have no fixed
    // order, and compilers differ in the one they take.
    std::string const& quality = dice.pick(kQualities);
    std::string chord = dice.pick(kRandomRoots) + quality;
    if (dice.chance(12)) chord += "/" + dice.pick(kRandomRoots);
    return chord;
}

json randomSlot(Dice& dice, std::string const& style, bool first) {
    json slot = {{"chord", randomChord(dice)}, {"style", style}};
    if (dice.chance(10)) slot["inversion"] = dice.between(-1, 3);
    if (dice.chance(10)) slot["octave"] = dice.between(3, 5);
    if (dice.chance(6)) slot["octave_shift"] = dice.between(-1, 1);
    if (dice.chance(5)) slot["drop_bass"] = true;
    if (dice.chance(first ? 12 : 5)) {
        json const midi = randomManualMidi(dice);
        slot["manual_midi"] = midi;
        slot["auto_voiced"] = false;
    }
    return slot;
}

json randomRequest(Dice& dice, int index) {
    int const count = dice.between(2, 24);
    bool const mixed = dice.chance(25);
    std::string const style = dice.pick(kRandomStyles);
    json slots = json::array();
    for (int k = 0; k < count; ++k) slots.push_back(randomSlot(dice, mixed ? dice.pick(kRandomStyles) : style, k == 0));
    // A manual anchor spanning the keyboard leaves the next chord no legal voicing.
    if (index % 97 == 13) slots[0] = {{"chord", "C"}, {"style", style}, {"manual_midi", {0, 30, 60, 90, 127}}, {"auto_voiced", false}};
    json key = {{"root", dice.pick(kRandomKeyRoots)}, {"mode", dice.chance(50) ? "major" : "minor"}};
    if (dice.chance(20)) key["minorScaleType"] = "melodic";
    json request = {{"slots", std::move(slots)}, {"key", std::move(key)}, {"auto_voice_lead", true},
                    {"allow_bass_changes", dice.chance(50)}};
    if (dice.chance(20)) request["semitone_transpose"] = dice.between(-14, 14);
    if (dice.chance(30)) request["include_avl_debug"] = true;
    return request;
}

// One retyping of a session's text: a chord changed, added, removed or moved, a style changed, or
// the whole voicing section changed.
void retype(Dice& dice, json& request) {
    json& slots = request["slots"];
    std::size_t const size = slots.size();
    auto const at = [&](std::size_t bound) { return static_cast<std::size_t>(dice.below(static_cast<int>(bound))); };
    switch (dice.below(8)) {
    case 0: slots[at(size)]["chord"] = randomChord(dice); break;
    case 1:
        if (size < 24) slots.push_back({{"chord", randomChord(dice)}, {"style", slots[size - 1]["style"]}});
        break;
    case 2:
        if (size > 2) slots.erase(size - 1);
        break;
    case 3:
        if (size > 2) slots.erase(at(size));
        break;
    case 4: slots[at(size)]["style"] = dice.pick(kRandomStyles); break;
    case 5: request["allow_bass_changes"] = !request["allow_bass_changes"].get<bool>(); break;
    case 6: request["semitone_transpose"] = dice.between(-5, 5); break;
    default: break;  // typed back as it was
    }
}

json randomSessionRequest(Dice& dice) {
    int const count = dice.between(3, 16);
    std::string const style = dice.pick(kRandomStyles);
    json slots = json::array();
    for (int k = 0; k < count; ++k) slots.push_back({{"chord", randomChord(dice)}, {"style", style}});
    return {{"slots", std::move(slots)},
            {"key", {{"root", dice.pick(kRandomKeyRoots)}, {"mode", dice.chance(50) ? "major" : "minor"}, {"minorScaleType", "natural"}}},
            {"spellingPreference", "fifths"},
            {"simplifyAccidentals", true},
            {"semitone_transpose", 0},
            {"source", "performance-plan"},
            {"auto_voice_lead", true},
            {"allow_bass_changes", dice.chance(50)},
            {"include_avl_debug", dice.chance(40)}};
}

// Times and the thread handle change from run to run; everything else must not.
std::string masked(std::string line) {
    for (std::string_view const key : {"gen_ms=", "total_ms=", "thread="}) {
        for (std::size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + 1)) {
            std::size_t const from = at + key.size();
            std::size_t to = from;
            while (to < line.size() && line[to] != ' ') ++to;
            line.replace(from, to - from, "#");
        }
    }
    return line;
}

std::string hex(std::uint64_t value) {
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

// A reply in three parts: the reply without its debug lines, the debug lines, the performance log.
struct Observed {
    std::string reply;
    std::string debug;
    std::string perf;

    std::string hashes() const { return hex(fnv(reply)) + " " + hex(fnv(debug)) + " " + hex(fnv(perf)); }
};

Observed observe(json const& request, VoicerPortSessionState* session) {
    setTonquillPerfLogEnabled(true);
    CoreReply const reply = session ? compileProgressionVoicings(request, session) : handleProgressionRequest(request);
    std::vector<std::string> const perfLines = consumeTonquillPerfLog();
    setTonquillPerfLogEnabled(false);
    Observed observed;
    json payload = reply.payload;
    if (auto const it = payload.find("avl_debug"); it != payload.end()) {
        for (auto const& line : *it) observed.debug += masked(line.get<std::string>()) + "\n";
        payload.erase(it);
    }
    observed.reply = reply.type + " " + payload.dump();
    for (auto const& line : perfLines) observed.perf += masked(line) + "\n";
    return observed;
}

// Every case of the set in order: its name, the request, and the session it runs in (if any).
template <typename Visit>
void forEachCase(Visit&& visit, int spread = 1) {
    Dice dice(seed());
    for (int index = 0; index < requestCount(); ++index) {
        json const request = randomRequest(dice, index);
        int const block = index / kBlock;
        if (!runsBlock(block, spread)) continue;
        if (index % kBlock == 0) clearVoicerPortCaches();
        visit("R" + std::to_string(index), request, nullptr);
    }
    for (int s = 0; s < kSessions * requestCount() / kRequests; ++s) {
        json request = randomSessionRequest(dice);
        int const edits = dice.between(3, 7);
        std::vector<json> typed{request};
        for (int e = 0; e < edits; ++e) {
            retype(dice, request);
            typed.push_back(request);
        }
        if (!runsBlock(s, spread)) continue;
        VoicerPortSessionState session;
        for (std::size_t e = 0; e < typed.size(); ++e) visit("S" + std::to_string(s) + "." + std::to_string(e), typed[e], &session);
    }
}

struct Golden {
    std::map<std::string, std::string> hashes;
    std::map<std::string, Observed> samples;
};

Golden readGolden() {
    Golden golden;
    std::ifstream in(goldenPath());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::string const kind = line.substr(0, 1);
        std::string const name = line.substr(2, line.find(' ', 2) - 2);
        std::string const rest = line.substr(line.find(' ', 2) + 1);
        if (kind == "H") {
            golden.hashes[name] = rest;
        } else {
            json const parts = json::parse(rest);
            golden.samples[name] = {parts.at(0), parts.at(1), parts.at(2)};
        }
    }
    return golden;
}

std::size_t sampleHash(std::string const& name) { return static_cast<std::size_t>(fnv(name) % kSampleEvery); }

// Runs the set (one block in `spread`) against the recording; counts what it reached.
void checkAgainstRecording(int spread);

TEST(VoiceLeadingGolden, EveryReplyAsRecorded) {
    setVoicerPortDebugEnabled(false);
    if (recording()) {
        std::ofstream out(goldenPath());
        out << "# Voice-led replies as recorded: H name reply-hash debug-hash perf-hash; T name [reply, debug, perf].\n";
        out << "# Written by voice_leading_golden_test.cpp; see there how to re-record.\n";
        forEachCase([&](std::string const& name, json const& request, VoicerPortSessionState* session) {
            Observed const observed = observe(request, session);
            out << "H " << name << " " << observed.hashes() << "\n";
            if (sampleHash(name) == 0) out << "T " << name << " " << json::array({observed.reply, observed.debug, observed.perf}).dump() << "\n";
        });
        GTEST_SKIP() << "recorded " << goldenPath();
    }
    checkAgainstRecording(1);
}

// The search that works rows out on demand must give what the full one gives, to the last note
// and line: here it takes every list, however short (a quarter of the set).
TEST(VoiceLeadingGolden, RowsWorkedOutOnDemandGiveTheSameReplies) {
    if (recording()) GTEST_SKIP();
    setVoicerPortDebugEnabled(false);
    detail::LazyListSizeScope const alwaysOnDemand(0);
    checkAgainstRecording(4);
}

void checkAgainstRecording(int spread) {
    Golden const golden = readGolden();
    ASSERT_GE(golden.hashes.size(), static_cast<std::size_t>(requestCount())) << "no golden file at " << goldenPath();
    int checked = 0;
    int failures = 0;
    int voiced = 0;
    int noVoicing = 0;
    int reused = 0;
    forEachCase([&](std::string const& name, json const& request, VoicerPortSessionState* session) {
        Observed const observed = observe(request, session);
        ++checked;
        voiced += observed.reply.rfind("progression_voicings", 0) == 0 ? 1 : 0;
        noVoicing += observed.reply.find("no legal revoicings found") != std::string::npos ? 1 : 0;
        reused += session && observed.perf.find(" prefix=0 ") == std::string::npos ? 1 : 0;
        auto const expected = golden.hashes.find(name);
        ASSERT_NE(expected, golden.hashes.end()) << name;
        if (expected->second == observed.hashes() || ++failures > 5) return;
        std::istringstream parts(expected->second);
        std::string replyHash, debugHash, perfHash;
        parts >> replyHash >> debugHash >> perfHash;
        std::string what;
        if (replyHash != hex(fnv(observed.reply))) what += "\n  reply now: " + observed.reply;
        if (debugHash != hex(fnv(observed.debug))) what += "\n  debug lines now:\n" + observed.debug;
        if (perfHash != hex(fnv(observed.perf))) what += "\n  performance log now:\n" + observed.perf;
        if (auto const sample = golden.samples.find(name); sample != golden.samples.end()) {
            what += "\n  recorded reply: " + sample->second.reply + "\n  recorded debug:\n" + sample->second.debug +
                    "  recorded performance log:\n" + sample->second.perf;
        }
        ADD_FAILURE() << name << " differs from its recording; request: " << request.dump() << what;
    }, spread);
    EXPECT_EQ(failures, 0);
    // The whole set reaches what it is meant to: mostly voiced, some with no voicing, sessions
    // reusing rows.
    EXPECT_GT(voiced * 10, checked * 8) << voiced << " of " << checked;
    if (runsBlock(1, spread)) {
        EXPECT_GE(noVoicing, 20);
        EXPECT_GE(reused, 300);
    }
}

}  // namespace
}  // namespace tonquill
