// Voice leading must keep the notes of every reply it gave when this set was recorded, ties
// included: 10,240 random voice-led progression requests weighted toward the ones where two
// voicings cost nearly the same (sixth, 6/9 and sus chords; shell and kenny-barron mixed with split;
// flat minor keys; bass changes on and off; slash chords), compared by one digest per reply. The
// digest covers the voiced notes in slot order and, for a reply that fails, its error and code, so
// a tie that moves or a request that starts or stops failing shows up as the request that changed.
// The golden test beside this one pins whole replies on a smaller set; this one pins more requests.
//
// Re-record (only when a voicing is meant to change):
//   TONQUILL_RECORD_VOICE_LEADING_RANDOM=1 build/tests/tonquill_voicing_solver_tests --gtest_filter='VoiceLeadingRandomDigest*'
// Another seed or size against another file, to compare two builds on a larger set (record with the
// first build, check with the second):
//   TONQUILL_VOICE_LEADING_RANDOM_FILE=/tmp/big.txt TONQUILL_VOICE_LEADING_RANDOM_SEED=7
//   TONQUILL_VOICE_LEADING_RANDOM_REQUESTS=100000 [TONQUILL_RECORD_VOICE_LEADING_RANDOM=1] build/tests/...
// Under the sanitizers one block in sixty-four runs (TONQUILL_VOICE_LEADING_RANDOM_FULL=1 runs all);
// TONQUILL_GOLDEN_SAMPLE=N runs one in N in any build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/voicing/progression/voicing.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/solver/search/voicer_port.hpp"
#include "random_request_support.hpp"


namespace tonquill {
namespace {

using nlohmann::json;

constexpr std::uint32_t kSeed = 20261216;
constexpr int kRequests = 10240;
constexpr int kBlock = 16;           // requests between two clears of the thread's caches
constexpr int kSanitizedSpread = 64;  // under the sanitizers, one block in this many runs (160 requests)
constexpr int kSessionEvery = 8;      // one request in this many runs in a fresh solver session

using tonquill::testing::Dice;
using tonquill::testing::environmentSetting;
using tonquill::testing::fnv;
using tonquill::testing::kRandomKeyRoots;
using tonquill::testing::kRandomRoots;
using tonquill::testing::kRandomStyles;
using tonquill::testing::randomManualMidi;

std::string digestPath() {
    if (char const* path = std::getenv("TONQUILL_VOICE_LEADING_RANDOM_FILE")) return path;
    return std::string(TONQUILL_SOURCE_DIR) + "/tests/voicing/progression/data/voice_leading_random_digests.txt";
}

std::uint32_t seed() { return static_cast<std::uint32_t>(environmentSetting("TONQUILL_VOICE_LEADING_RANDOM_SEED", static_cast<int>(kSeed))); }
int requestCount() { return environmentSetting("TONQUILL_VOICE_LEADING_RANDOM_REQUESTS", kRequests); }
bool recording() { return std::getenv("TONQUILL_RECORD_VOICE_LEADING_RANDOM") != nullptr; }

bool runsBlock(int block) {
    return block % tonquill::testing::goldenSampleSpread(kSanitizedSpread, "TONQUILL_VOICE_LEADING_RANDOM_FULL", recording()) == 0;
}

std::vector<std::string> const kFlatMinorKeys = {"Gb", "Eb", "Bb", "Ab", "Db", "F", "C", "G", "D"};
// Chords whose voicings often tie: sixths, 6/9s, sus and added-note chords.
std::vector<std::string> const kTieProne = {"6",  "m6",    "69",    "m69",   "6/9",    "sus2",  "sus4", "7sus4", "7sus2",
                                            "9sus4", "13sus4", "add9", "madd9", "7b9sus4", "6#11", "69#11", "m6b9"};
std::vector<std::string> const kCommon = {"", "m", "7", "maj7", "m7", "m7b5", "dim7", "9", "maj9", "m9", "13", "7b9", "7alt", "m11", "aug", "mMaj7"};
std::vector<std::string> const kTieStyles = {"shell", "kenny-barron", "split"};

// How a request picks its slots' styles.
enum class StyleMix { TieStyles, Every, One };

std::string randomChord(Dice& dice, bool& tieProne, bool& slash) {
    tieProne = dice.chance(65);
    std::string const quality = tieProne ? dice.pick(kTieProne) : dice.pick(kCommon);
    std::string chord = dice.pick(kRandomRoots) + quality;
    // "6/9" takes no slash bass: "C6/9/E" does not parse.
    slash = dice.chance(10) && quality.find('/') == std::string::npos;
    if (slash) chord += "/" + dice.pick(kRandomRoots);
    return chord;
}

// What the set is made of, written into the recording's header.
struct Tally {
    int requests = 0;
    int slots = 0;
    int tieProne = 0;
    int slash = 0;
    int flatMinor = 0;
    int bassChanges = 0;
    int inSession = 0;
    int failed = 0;
    int mix[3] = {0, 0, 0};

    std::string percent(int part, int whole) const { return std::to_string(whole ? (part * 1000 / whole + 5) / 10 : 0) + "%"; }
    std::string summary() const {
        return std::to_string(requests) + " requests, " + std::to_string(slots) + " chords; chords tie-prone " +
               percent(tieProne, slots) + ", slash " + percent(slash, slots) + "; requests mixing shell/kenny-barron/split " +
               percent(mix[0], requests) + ", mixing every style " + percent(mix[1], requests) + ", one style " +
               percent(mix[2], requests) + "; flat minor key " + percent(flatMinor, requests) + "; bass changes " +
               percent(bassChanges, requests) + "; in a session " + percent(inSession, requests) + "; failed " +
               std::to_string(failed);
    }
};

json randomRequest(Dice& dice, int index, Tally& tally) {
    int const count = dice.between(2, 24);
    int const mixRoll = dice.below(100);
    StyleMix const mix = mixRoll < 45 ? StyleMix::TieStyles : mixRoll < 70 ? StyleMix::Every : StyleMix::One;
    std::string const style = dice.pick(kRandomStyles);
    json slots = json::array();
    for (int k = 0; k < count; ++k) {
        bool tieProne = false;
        bool slash = false;
        std::string const chord = randomChord(dice, tieProne, slash);
        std::string slotStyle = style;
        if (mix == StyleMix::TieStyles) slotStyle = dice.pick(kTieStyles);
        if (mix == StyleMix::Every) slotStyle = dice.pick(kRandomStyles);
        json slot = {{"chord", chord}, {"style", slotStyle}};
        if (dice.chance(4)) slot["inversion"] = dice.between(-1, 3);
        if (dice.chance(4)) slot["octave"] = dice.between(3, 5);
        if (dice.chance(3)) slot["drop_bass"] = true;
        slots.push_back(std::move(slot));
        tally.slots += 1;
        tally.tieProne += tieProne ? 1 : 0;
        tally.slash += slash ? 1 : 0;
    }
    if (dice.chance(5)) {
        json const midi = randomManualMidi(dice);
        slots[0]["manual_midi"] = midi;
        slots[0]["auto_voiced"] = false;
    }
    // A manual anchor spanning the keyboard leaves the next chord no legal voicing; a chord that
    // does not parse fails at its slot.
    if (index % 89 == 11) slots[0] = {{"chord", "C6"}, {"style", "shell"}, {"manual_midi", {0, 30, 60, 90, 127}}, {"auto_voiced", false}};
    if (index % 151 == 40) slots[static_cast<std::size_t>(index) % slots.size()]["chord"] = "H6";
    bool const flatMinor = dice.chance(55);
    json key;
    if (flatMinor) {
        key = {{"root", dice.pick(kFlatMinorKeys)}, {"mode", "minor"}};
    } else {
        std::string const root = dice.pick(kRandomKeyRoots);
        key = {{"root", root}, {"mode", dice.chance(50) ? "major" : "minor"}};
    }
    if (dice.chance(15)) key["minorScaleType"] = "melodic";
    bool const bassChanges = dice.chance(50);
    json request = {{"slots", std::move(slots)}, {"key", std::move(key)}, {"auto_voice_lead", true}, {"allow_bass_changes", bassChanges}};
    if (dice.chance(10)) request["semitone_transpose"] = dice.between(-7, 7);
    tally.requests += 1;
    tally.flatMinor += flatMinor ? 1 : 0;
    tally.bassChanges += bassChanges ? 1 : 0;
    tally.inSession += index % kSessionEvery == 3 ? 1 : 0;
    tally.mix[static_cast<int>(mix)] += 1;
    return request;
}

std::string hex(std::uint64_t value) {
    std::ostringstream out;
    out << std::hex;
    out.width(16);
    out.fill('0');
    out << value;
    return out.str();
}

// The notes of every slot in order; for a failed reply, what failed and where.
std::string digestText(CoreReply const& reply) {
    std::string text = reply.type;
    json const& payload = reply.payload;
    if (reply.type != "progression_voicings") {
        for (char const* member : {"error", "code", "index", "chord"}) {
            if (auto const it = payload.find(member); it != payload.end()) text += std::string(" ") + member + "=" + it->dump();
        }
    }
    if (auto const it = payload.find("voicings"); it != payload.end()) {
        for (json const& voicing : *it) text += " " + (voicing.is_object() ? voicing.value("notes", json()) : voicing).dump();
    }
    return text;
}

// Every request of the set in order with its index and whether it runs in a session; the dice run
// through skipped blocks too, so a sample sees the same requests as the full set.
template <typename Visit>
void forEachRequest(Tally& tally, Visit&& visit) {
    Dice dice(seed());
    for (int index = 0; index < requestCount(); ++index) {
        json const request = randomRequest(dice, index, tally);
        if (!runsBlock(index / kBlock)) continue;
        if (index % kBlock == 0) clearVoicerPortCaches();
        visit(index, request, index % kSessionEvery == 3);
    }
}

CoreReply answer(json const& request, bool inSession) {
    VoicerPortSessionState session;
    return compileProgressionVoicings(request, inSession ? &session : nullptr);
}

std::string header() { return "# seed " + std::to_string(seed()) + " requests " + std::to_string(requestCount()); }

TEST(VoiceLeadingRandomDigest, EveryRequestVoicedAsRecorded) {
    setVoicerPortDebugEnabled(false);
    Tally tally;
    if (recording()) {
        std::vector<std::string> digests;
        forEachRequest(tally, [&](int, json const& request, bool inSession) {
            CoreReply const reply = answer(request, inSession);
            tally.failed += reply.type == "progression_voicings" ? 0 : 1;
            digests.push_back(hex(fnv(digestText(reply))));
        });
        std::ofstream out(digestPath());
        out << header() << "\n";
        out << "# One digest per request in order, of its voiced notes (and error): written by\n";
        out << "# voice_leading_random_digest_test.cpp; see there how to re-record.\n";
        out << "# " << tally.summary() << "\n";
        for (std::string const& digest : digests) out << digest << "\n";
        GTEST_SKIP() << "recorded " << digestPath() << ": " << tally.summary();
    }

    std::ifstream in(digestPath());
    ASSERT_TRUE(in) << "no recording at " << digestPath();
    std::string line;
    std::getline(in, line);
    ASSERT_EQ(line, header()) << digestPath() << " was recorded with another seed or size";
    std::vector<std::string> recorded;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#') recorded.push_back(line);
    }
    ASSERT_EQ(recorded.size(), static_cast<std::size_t>(requestCount())) << digestPath();

    int checked = 0;
    int failed = 0;
    std::vector<int> changed;
    forEachRequest(tally, [&](int index, json const& request, bool inSession) {
        CoreReply const reply = answer(request, inSession);
        ++checked;
        failed += reply.type == "progression_voicings" ? 0 : 1;
        if (hex(fnv(digestText(reply))) == recorded[static_cast<std::size_t>(index)]) return;
        changed.push_back(index);
        if (changed.size() <= 5) {
            ADD_FAILURE() << "request " << index << (inSession ? " (in a session)" : "") << " voiced otherwise than recorded: "
                          << request.dump() << "\n  now: " << digestText(reply);
        }
    });
    std::string list;
    for (int index : changed) list += " " + std::to_string(index);
    EXPECT_TRUE(changed.empty()) << changed.size() << " of " << checked << " requests changed:" << list;
    // A few requests fail, on purpose and otherwise, so failing is pinned too; most are voiced.
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed * 20, checked) << failed << " of " << checked << " failed";
}

}  // namespace
}  // namespace tonquill
