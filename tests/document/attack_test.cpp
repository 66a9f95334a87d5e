/*
 * Tests reading and writing a document's attack settings, its list of attack order pages and its
 * six-member curves as JSON. documentAttackFromJson reads a compact record of mode, gate and
 * globalFollow, or a full record whenever orderKinds is present. documentAttackToJson writes back
 * whichever form was read, so reading then writing gives a normalised dump. Wrong container types
 * fail with named messages, while wrong member types and missing members fail as the library's
 * type_error and out_of_range. Numbers pass through the library's conversions, which truncate,
 * wrap or saturate by target type.
 */
#include "tonquill/document/attack.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "codec_test_support.hpp"
#include "tonquill/document/document_contract.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::outcomeOf;
using testing::parse;

// Full-form default as a compact dump with keys in sorted order, matching how written output
// dumps; it serves both as input and as expected output.
constexpr char kFullDefault[] =
    R"({"dynamic":false,"gate":"hold","globalFollow":false,"includeBass":true,"mode":"off",)"
    R"("orderKinds":[],"rateContour":{"end":50,"firstBend":0,"mid":50,"midPosition":50,)"
    R"("secondBend":0,"start":50},"roundRobinLength":1,"spread":"1/64","timingBasis":"total",)"
    R"("velocityCurve":{"end":100,"firstBend":0,"mid":100,"midPosition":50,"secondBend":0,)"
    R"("start":100},"velocityRange":{"maximum":100,"minimum":100},"velocityRateCurve":{"end":0,)"
    R"("firstBend":0,"mid":50,"midPosition":50,"secondBend":0,"start":100}})";

json fullAttack() { return parse(kFullDefault); }

// An empty object reads as gate hold, globalFollow false and mode off. Without orderKinds every
// other member is ignored, even an ill-typed roundRobinLength. Once orderKinds is present, even as
// null, all full-form members are read, so orderKinds [] alone fails out_of_range on an absent
// member.
TEST(DocumentAttack, ReadsAndWritesBackNormalised) {
    struct Case {
        char const* input;
        char const* written;  // compact dump after reading, or the expected failure
        bool fullForm;
    };
    Case const cases[] = {
        {"{}", R"({"gate":"hold","globalFollow":false,"mode":"off"})", false},
        // Without "orderKinds" only mode, gate and globalFollow are read.
        {R"({"mode":"advanced","spread":"1/8","roundRobinLength":"x"})",
         R"({"gate":"hold","globalFollow":false,"mode":"advanced"})", false},
        {R"({"mode":"advanced","gate":"step","globalFollow":true,"unknown":[1]})",
         R"({"gate":"step","globalFollow":true,"mode":"advanced"})", false},
        {kFullDefault, kFullDefault, true},
        {"5", "Document attack is invalid", false},
        {"[]", "Document attack is invalid", false},
        {"null", "Document attack is invalid", false},
        {R"({"mode":null})", testing::kTypeError, false},
        {R"({"gate":3})", testing::kTypeError, false},
        {R"({"globalFollow":1})", testing::kTypeError, false},
        // "orderKinds" present, even as null, asks for the full form.
        {R"({"orderKinds":null})", testing::kTypeError, false},
        {R"({"orderKinds":[]})", testing::kOutOfRange, false},
    };
    for (Case const& c : cases) {
        json written;
        AttackSpec read;
        // Reading and writing run in one call so that a failure from either is reported through
        // the same expected column.
        std::string const outcome = outcomeOf([&] {
            read = documentAttackFromJson(parse(c.input));
            written = documentAttackToJson(read);
        });
        if (outcome != testing::kOk) {
            EXPECT_EQ(outcome, c.written) << c.input;
            continue;
        }
        EXPECT_EQ(written.dump(), c.written) << c.input;
        EXPECT_EQ(read.fullForm, c.fullForm) << c.input;
    }
}

// Each case removes or replaces one member of the full default. An absent member is out_of_range,
// including one inside velocityRange or a curve. A curve that is not an object gets its own
// message. Wrongly typed values, null for roundRobinLength included, are type_error.
TEST(DocumentAttack, FullFormMemberFailures) {
    struct Case {
        char const* pointer;
        json replacement;  // null with erase=true removes the member
        bool erase;
        char const* expected;
    };
    Case const cases[] = {
        {"/velocityRange", nullptr, true, testing::kOutOfRange},
        {"/spread", nullptr, true, testing::kOutOfRange},
        {"/velocityRange/maximum", nullptr, true, testing::kOutOfRange},
        {"/rateContour", 5, false, "Document contour is invalid"},
        {"/velocityCurve", json::array(), false, "Document contour is invalid"},
        {"/velocityRateCurve/end", nullptr, true, testing::kOutOfRange},
        {"/velocityCurve/mid", "50", false, testing::kTypeError},
        {"/orderKinds", json::array({"up", 3}), false, testing::kTypeError},
        {"/roundRobinLength", "2", false, testing::kTypeError},
        {"/roundRobinLength", nullptr, false, testing::kTypeError},
        {"/velocityRange", 5, false, testing::kTypeError},
        {"/dynamic", 0, false, testing::kTypeError},
        {"/includeBass", "true", false, testing::kTypeError},
        {"/timingBasis", false, false, testing::kTypeError},
    };
    for (Case const& c : cases) {
        json attack = fullAttack();
        json::json_pointer const pointer(c.pointer);
        if (c.erase) {
            // The member is erased through its parent object, using the pointer's last token as
            // the key.
            attack[pointer.parent_pointer()].erase(pointer.back());
        } else {
            attack[pointer] = c.replacement;
        }
        EXPECT_EQ(outcomeOf([&] { documentAttackFromJson(attack); }), c.expected) << c.pointer;
    }
}

// velocityCurve.start is an int32 and roundRobinLength a uint64, and both are fed the same value.
// Fractions truncate and true is 1 in both. The int32 saturates at its limits. The uint64 wraps
// negatives as integers do, so -12 becomes 2^64 - 12, i.e. kU64Max - 11. 1e300 saturates to
// kU64Max, and -1e300 yields 1 << 63, the bit pattern of the int64 minimum.
TEST(DocumentAttack, NumbersUseTheLibraryConversionWithoutOverflow) {
    constexpr auto kU64Max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        char const* value;
        std::int32_t curveStart;
        std::uint64_t roundRobinLength;
    };
    Case const cases[] = {
        {"12.9", 12, 12},
        {"true", 1, 1},
        {"-12.9", -12, kU64Max - 11},  // a negative count wraps as the integer -12 does
        {"-12", -12, kU64Max - 11},
        {"4294967297", std::numeric_limits<std::int32_t>::max(), 4294967297ULL},
        {"1e300", std::numeric_limits<std::int32_t>::max(), kU64Max},
        {"-1e300", std::numeric_limits<std::int32_t>::min(), 1ULL << 63},
        {"18446744073709551615", std::numeric_limits<std::int32_t>::max(), kU64Max},
    };
    for (Case const& c : cases) {
        json attack = fullAttack();
        attack["velocityCurve"]["start"] = parse(c.value);
        attack["roundRobinLength"] = parse(c.value);
        AttackSpec const read = documentAttackFromJson(attack);
        EXPECT_EQ(read.velocityCurve.start, c.curveStart) << c.value;
        EXPECT_EQ(read.roundRobinLength, c.roundRobinLength) << c.value;
    }
}

// A written full record reads back equal even with values the contract refuses, such as
// velocityRange -4..250, so the codec does not reject out-of-range values.
TEST(DocumentAttack, FullFormRoundTripsFieldForField) {
    AttackSpec attack;
    attack.fullForm = true;
    attack.mode = "advanced";
    attack.orderKinds = {"down", "custom", "x"};
    attack.roundRobinLength = 3;
    attack.globalFollow = true;
    attack.timingBasis = "perNote";
    attack.gate = "step";
    attack.dynamic = true;
    attack.spread = "1/16T";
    attack.includeBass = false;
    attack.velocityRange = {-4, 250};
    attack.velocityCurve = {1, 2, 3, 4, 5, 6};
    attack.rateContour = {-1, -2, -3, -4, -5, -6};
    attack.velocityRateCurve = {7, 8, 9, 10, 11, 12};
    EXPECT_EQ(documentAttackFromJson(documentAttackToJson(attack)), attack);

    // A compact record keeps only its three fields.
    attack.fullForm = false;
    // A compact record writes only its three members, so reading it back drops everything else and
    // yields a default spec with just those three set.
    AttackSpec expected;
    expected.mode = "advanced";
    expected.gate = "step";
    expected.globalFollow = true;
    EXPECT_EQ(documentAttackFromJson(documentAttackToJson(attack)), expected);
}

// A default AttackSpec in full form writes an empty orderKinds, while the contract default lists
// eight up entries. Apart from that member the two agree in both directions.
TEST(DocumentAttack, DefaultRecordMatchesContractDefaultBarTheOrderKinds) {
    json contractAttack = projectDocumentContract().at("defaults").at("gesture").at("newChordAttack");
    AttackSpec fullDefault;
    fullDefault.fullForm = true;
    json written = documentAttackToJson(fullDefault);
    EXPECT_EQ(written["orderKinds"], json::array());
    written["orderKinds"] = contractAttack["orderKinds"];
    EXPECT_EQ(written, contractAttack);

    AttackSpec const read = documentAttackFromJson(contractAttack);
    fullDefault.orderKinds.assign(8, "up");
    EXPECT_EQ(read, fullDefault);
}

// Pages keep their entries in the order and multiplicity given, and unknown members are dropped. A
// missing velocitySeed reads as 1. velocitySeed acts as a 32-bit unsigned value: 4294967297 wraps
// to 1, 2.5 truncates to 2, and 1e300 saturates to 4294967295. Order entries are 64-bit unsigned,
// so -1 wraps to the maximum. A non-array list gets a named failure, and a page without order is
// out_of_range.
TEST(DocumentAttackOrders, ReadsPagesAsGiven) {
    struct Case {
        char const* input;
        char const* written;  // or the expected failure
    };
    Case const cases[] = {
        {"[]", "[]"},
        {R"([{"order":[2,0,2]}])", R"([{"order":[2,0,2],"velocitySeed":1}])"},
        {R"([{"order":[],"velocitySeed":9,"x":1},{"order":[1.9,true]}])",
         R"([{"order":[],"velocitySeed":9},{"order":[1,1],"velocitySeed":1}])"},
        {R"([{"order":[],"velocitySeed":4294967297}])", R"([{"order":[],"velocitySeed":1}])"},
        {R"([{"order":[],"velocitySeed":2.5}])", R"([{"order":[],"velocitySeed":2}])"},
        {R"([{"order":[],"velocitySeed":1e300}])", R"([{"order":[],"velocitySeed":4294967295}])"},
        {R"([{"order":[-1]}])", R"([{"order":[18446744073709551615],"velocitySeed":1}])"},
        {R"({"order":[]})", "Document attack orders are invalid"},
        {"null", "Document attack orders are invalid"},
        {R"([{"order":null}])", testing::kTypeError},
        {R"([{"order":{}}])", testing::kTypeError},
        {R"([{"order":["1"]}])", testing::kTypeError},
        {R"([{"order":[],"velocitySeed":null}])", testing::kTypeError},
        {"[5]", testing::kTypeError},
        {"[{}]", testing::kOutOfRange},
    };
    for (Case const& c : cases) {
        std::string written;
        std::string const outcome = outcomeOf(
            [&] { written = documentAttackOrdersToJson(documentAttackOrdersFromJson(parse(c.input))).dump(); });
        EXPECT_EQ(outcome == testing::kOk ? written : outcome, c.written) << c.input;
    }
}

// Both limits count entries only. The oversized page is the second one, so pages after the first
// are checked too, and the message names no index.
TEST(DocumentAttackOrders, AtMost64PagesOf128Entries) {
    // 128 entries, repeats included, still read as given; one more is refused.
    json page = {{"order", json::array()}, {"velocitySeed", 3}};
    for (int i = 0; i < 128; ++i) page["order"].push_back(i % 5);
    auto const pages = documentAttackOrdersFromJson(json::array({page}));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].order.size(), 128u);
    page["order"].push_back(0);
    EXPECT_EQ(outcomeOf([&] { documentAttackOrdersFromJson(json::array({json{{"order", json::array()}}, page})); }),
              "Document attack order page holds more than 128 entries");
    // 64 pages read; 65 are refused.
    json pagesJson = json::array();
    for (int i = 0; i < 64; ++i) pagesJson.push_back({{"order", json::array()}});
    EXPECT_EQ(documentAttackOrdersFromJson(pagesJson).size(), 64u);
    pagesJson.push_back({{"order", json::array()}});
    EXPECT_EQ(outcomeOf([&] { documentAttackOrdersFromJson(pagesJson); }),
              "Document attack orders hold more than 64 pages");
}

// The round trip keeps a velocitySeed of 0, which the contract checks refuse, and the largest
// uint64 entry.
TEST(DocumentAttackOrders, RoundTripExactly) {
    std::vector<AttackOrderPage> const pages = {
        {{}, 1}, {{5, 0, 5, 127}, 4294967295U}, {{std::numeric_limits<std::uint64_t>::max()}, 0}};
    EXPECT_EQ(documentAttackOrdersFromJson(documentAttackOrdersToJson(pages)), pages);
}

// A curve holds start, mid, midPosition, end, firstBend and secondBend. A non-object gets a named
// failure, and a missing member, here secondBend, is out_of_range.
TEST(DocumentAttackCurve, ReadsSixMembersAndRoundTrips) {
    AttackCurve const curve{-100, 200, 10, 0, 5, -5};
    EXPECT_EQ(documentAttackCurveFromJson(documentAttackCurveToJson(curve)), curve);
    EXPECT_EQ(documentAttackCurveToJson(curve).dump(),
              R"({"end":0,"firstBend":5,"mid":200,"midPosition":10,"secondBend":-5,"start":-100})");
    EXPECT_EQ(outcomeOf([] { documentAttackCurveFromJson(parse(R"("x")")); }), "Document contour is invalid");
    EXPECT_EQ(outcomeOf([] {
                  documentAttackCurveFromJson(parse(R"({"start":1,"mid":1,"midPosition":1,"end":1,"firstBend":1})"));
              }),
              testing::kOutOfRange);
}

}  // namespace
}  // namespace tonquill
