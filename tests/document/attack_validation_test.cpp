/*
 * Tests the checks that decide whether attack JSON conforms to the project document contract, with
 * limits, enum lists and the page count read from the contract. Generic helpers test an object's
 * exact member set, an integer against minimum, maximum and step, and membership in a string list.
 * The attack checks cover the full record, one curve, one order and the list of order pages. Each
 * case edits a copy of the contract default and expects a boolean.
 */
#include "tonquill/document/attack_validation.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tonquill/document/contract_check.hpp"
#include "tonquill/document/document_contract.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

// Returns the shared contract by reference; the accessors below copy members out of it so tests
// can edit their copies.
json const& contract() { return projectDocumentContract(); }
json defaultAttack() { return contract().at("defaults").at("gesture").at("newChordAttack"); }
json defaultPages() { return contract().at("defaults").at("gesture").at("newChordAttackOrders"); }

// The default attack with one member replaced by the JSON text `value`.
json attackWith(json::json_pointer const& where, char const* value) {
    json attack = defaultAttack();
    attack[where] = json::parse(value);
    return attack;
}

// The object must hold exactly the listed names, in any order and with any value type. Extra or
// missing names fail, as do a non-object, a list that is not an array, or a non-string name in the
// list. An empty object matches an empty list.
TEST(ContractCheck, HasContractShape) {
    json const list = {"a", "b"};
    EXPECT_TRUE(hasContractShape(json::parse(R"({"b":0,"a":null})"), list));
    EXPECT_FALSE(hasContractShape(json::parse(R"({"a":0})"), list));
    EXPECT_FALSE(hasContractShape(json::parse(R"({"a":0,"c":0})"), list));
    EXPECT_FALSE(hasContractShape(json::parse(R"({"a":0,"b":0,"c":0})"), list));
    EXPECT_FALSE(hasContractShape(json::array({"a", "b"}), list));
    EXPECT_FALSE(hasContractShape(json::parse(R"({"a":0,"b":0})"), json::object()));  // list not an array
    EXPECT_FALSE(hasContractShape(json::parse(R"({"a":0,"1":0})"), json::array({"a", 1})));
    EXPECT_TRUE(hasContractShape(json::object(), json::array()));
}

// A value passes when it is a JSON integer in the range whose distance from minimum is a multiple
// of step. Worked: -95 is 5 above -100 and passes, while 3 is 103 above and fails. Floats,
// booleans, strings and null fail, as do integers far outside the range.
TEST(ContractCheck, IsWithinContractConstraint) {
    json const limit = {{"minimum", -100}, {"maximum", 100}, {"step", 5}};
    struct Case {
        char const* value;
        bool expected;
    };
    Case const cases[] = {
        {"-100", true}, {"100", true},  {"0", true},    {"-95", true},  {"3", false},  {"-105", false},
        {"105", false}, {"5.0", false}, {"true", false}, {"\"5\"", false}, {"null", false},
        {"18446744073709551615", false}, {"-9223372036854775808", false}, {"4294967295", false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(isWithinContractConstraint(json::parse(c.value), limit), c.expected) << c.value;
    }
    // A zero step allows only the minimum; the limit is not read for a non-integer value.
    json const zeroStep = {{"minimum", 7}, {"maximum", 9}, {"step", 0}};
    EXPECT_TRUE(isWithinContractConstraint(json(7), zeroStep));
    EXPECT_FALSE(isWithinContractConstraint(json(8), zeroStep));
    EXPECT_FALSE(isWithinContractConstraint(json("x"), json::object()));
    // An integer against a limit with no members throws out_of_range, so the limit's members are
    // required once the value is an integer.
    EXPECT_THROW(isWithinContractConstraint(json(1), json::object()), json::out_of_range);
}

// Matching is exact and case-sensitive; a non-string fails, even an array holding a listed string.
TEST(ContractCheck, IsContractEnumValue) {
    json const list = {"off", "advanced"};
    EXPECT_TRUE(isContractEnumValue(list, json("off")));
    EXPECT_FALSE(isContractEnumValue(list, json("Off")));
    EXPECT_FALSE(isContractEnumValue(list, json("")));
    EXPECT_FALSE(isContractEnumValue(list, json(0)));
    EXPECT_FALSE(isContractEnumValue(list, json::array({"off"})));
}

// The contract default passes both with its own mode and with mode advanced.
TEST(AttackSpecValidation, DefaultAttackPassesInEitherMode) {
    EXPECT_TRUE(isValidAttackSpec(defaultAttack(), contract()));
    EXPECT_TRUE(isValidAttackSpec(attackWith("/mode"_json_pointer, R"("advanced")"), contract()));
}

// Unlike the codec, validation accepts only the full form. The compact three-member record fails,
// as do an extra or removed member and any non-object.
TEST(AttackSpecValidation, ShapeIsExact) {
    EXPECT_FALSE(isValidAttackSpec(json::parse(R"({"mode":"off","gate":"hold","globalFollow":false})"), contract()));
    json extra = defaultAttack();
    extra["direction"] = "up";
    EXPECT_FALSE(isValidAttackSpec(extra, contract()));
    json missing = defaultAttack();
    missing.erase("velocityRange");
    EXPECT_FALSE(isValidAttackSpec(missing, contract()));
    for (json const& notObject : {json(nullptr), json::array(), json("off"), json(1)}) {
        EXPECT_FALSE(isValidAttackSpec(notObject, contract())) << notObject.dump();
    }
}

// Each case changes one member of the default. orderKinds needs exactly eight entries, the
// contract's page count, each up, down or custom. roundRobinLength is an integer from 1 up to that
// count. spread must be a listed value, so 1/4 and 1/256T pass and 1/2 fails. velocityRange is
// exactly minimum and maximum within 0..200, with minimum not above maximum. Curve levels move in
// steps of 5, up to 200 for velocityCurve and 100 for rateContour. midPosition accepts 10 and 90
// but not 5 or 95, and bends accept -100 and 100 but not -105 or 3.
TEST(AttackSpecValidation, MemberRules) {
    struct Case {
        char const* pointer;
        char const* value;
        bool expected;
    };
    Case const cases[] = {
        {"/mode", R"("advanced")", true},
        {"/mode", R"("directional")", false},
        {"/mode", "null", false},
        {"/orderKinds", R"(["up","down","custom","up","up","up","up","down"])", true},
        {"/orderKinds", R"(["up","up","up","up","up","up","up"])", false},
        {"/orderKinds", R"(["up","up","up","up","up","up","up","up","up"])", false},
        {"/orderKinds", R"(["Up","up","up","up","up","up","up","up"])", false},
        {"/orderKinds", R"("up")", false},
        {"/roundRobinLength", "8", true},
        {"/roundRobinLength", "1", true},
        {"/roundRobinLength", "0", false},
        {"/roundRobinLength", "9", false},
        {"/roundRobinLength", "1.0", false},
        {"/roundRobinLength", "true", false},
        {"/roundRobinLength", "-1", false},
        {"/globalFollow", "true", true},
        {"/globalFollow", "0", false},
        {"/timingBasis", R"("perNote")", true},
        {"/timingBasis", R"("pernote")", false},
        {"/gate", R"("step")", true},
        {"/gate", R"("hold ")", false},
        {"/dynamic", "true", true},
        {"/dynamic", R"("true")", false},
        {"/spread", R"("1/4")", true},
        {"/spread", R"("1/256T")", true},
        {"/spread", R"("1/2")", false},
        {"/includeBass", "false", true},
        {"/includeBass", "null", false},
        {"/velocityRange", R"({"minimum":0,"maximum":200})", true},
        {"/velocityRange", R"({"minimum":77,"maximum":77})", true},
        {"/velocityRange", R"({"minimum":120,"maximum":80})", false},
        {"/velocityRange", R"({"minimum":0,"maximum":201})", false},
        {"/velocityRange", R"({"minimum":-1,"maximum":10})", false},
        {"/velocityRange", R"({"minimum":0})", false},
        {"/velocityRange", R"({"minimum":0,"maximum":10,"step":1})", false},
        {"/velocityRange", R"({"minimum":0,"maximum":10.5})", false},
        {"/velocityCurve/start", "105", true},
        {"/velocityCurve/start", "200", true},
        {"/velocityCurve/start", "103", false},
        {"/velocityCurve/start", "205", false},
        {"/rateContour/start", "105", false},
        {"/rateContour/start", "100", true},
        {"/velocityRateCurve/end", "0", true},
        {"/velocityRateCurve/end", "-5", false},
        {"/velocityCurve/midPosition", "10", true},
        {"/velocityCurve/midPosition", "90", true},
        {"/rateContour/midPosition", "5", false},
        {"/velocityRateCurve/midPosition", "95", false},
        {"/velocityCurve/firstBend", "-100", true},
        {"/velocityCurve/firstBend", "-105", false},
        {"/rateContour/secondBend", "3", false},
        {"/velocityRateCurve/secondBend", "100", true},
        {"/velocityCurve/mid", "\"100\"", false},
        {"/rateContour", "50", false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(isValidAttackSpec(attackWith(json::json_pointer(c.pointer), c.value), contract()), c.expected)
            << c.pointer << " = " << c.value;
    }
}

// The curve must hold exactly its six members, so an added bend or the three-member start, end and
// bend form fails.
TEST(AttackSpecValidation, CurveShapeIsExact) {
    json curve = defaultAttack().at("velocityCurve");
    EXPECT_TRUE(isValidAttackCurve(contract(), curve, "attackVelocityCurveLevel"));
    curve["bend"] = 0;
    EXPECT_FALSE(isValidAttackCurve(contract(), curve, "attackVelocityCurveLevel"));
    json const legacy = json::parse(R"({"start":100,"end":100,"bend":0})");
    EXPECT_FALSE(isValidAttackCurve(contract(), legacy, "attackVelocityCurveLevel"));
}

// An order is an array of distinct integers from 0 to 127, possibly empty; floats, booleans,
// strings and values outside that range fail. All 128 ranks, listed here in descending order,
// pass, so any 129th entry must repeat one and fails.
TEST(AttackOrderValidation, DistinctRanksUpTo127) {
    struct Case {
        char const* order;
        bool expected;
    };
    Case const cases[] = {
        {"[60, 64, 67]", true}, {"[]", true},     {"[0, 127]", true}, {"[60, 60]", false},
        {"[128]", false},       {"[-1]", false},  {"[60.0]", false},  {"[true]", false},
        {"[\"1\"]", false},     {"null", false},  {"{}", false},      {"[18446744073709551615]", false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(isValidAttackOrder(json::parse(c.order)), c.expected) << c.order;
    }
    json all = json::array();
    for (int rank = 127; rank >= 0; --rank) all.push_back(rank);
    EXPECT_TRUE(isValidAttackOrder(all));
    all.push_back(5);
    EXPECT_FALSE(isValidAttackOrder(all));
}

// The page list must be an array of exactly the contract's page count, eight by default, so seven
// or nine pages fail. Each page holds exactly order and velocitySeed, with a valid order.
// velocitySeed must be an integer: 0, 2147483648 and 1.0 fail while 2147483647 passes.
TEST(AttackOrderPagesValidation, PageRules) {
    EXPECT_TRUE(isValidAttackOrderPages(defaultPages(), contract()));

    json seven = defaultPages();
    seven.erase(seven.size() - 1);
    EXPECT_FALSE(isValidAttackOrderPages(seven, contract()));
    json nine = defaultPages();
    nine.push_back(nine[0]);
    EXPECT_FALSE(isValidAttackOrderPages(nine, contract()));
    EXPECT_FALSE(isValidAttackOrderPages(json::object(), contract()));

    struct Case {
        char const* page;
        bool expected;
    };
    Case const cases[] = {
        {R"({"order":[2,0,1],"velocitySeed":2147483647})", true},
        {R"({"order":[],"velocitySeed":0})", false},
        {R"({"order":[],"velocitySeed":2147483648})", false},
        {R"({"order":[],"velocitySeed":1.0})", false},
        {R"({"order":[1,1],"velocitySeed":1})", false},
        {R"({"order":[],"velocitySeed":1,"enabled":true})", false},
        {R"({"order":[]})", false},
        {R"([])", false},
    };
    for (auto const& c : cases) {
        json pages = defaultPages();
        // Replacing page 5 keeps the count at eight, so only the page rule decides.
        pages[5] = json::parse(c.page);
        EXPECT_EQ(isValidAttackOrderPages(pages, contract()), c.expected) << c.page;
    }
}

// With attackOrderPageCount set to 4, four orderKinds pass there but fail under the unmodified
// contract. roundRobinLength 5 exceeds the new count, and four pages are enough.
TEST(AttackSpecValidation, PageCountComesFromTheContract) {
    json four = contract();
    four["constraints"]["attackOrderPageCount"] = 4;
    json attack = attackWith("/orderKinds"_json_pointer, R"(["up","up","up","up"])");
    EXPECT_TRUE(isValidAttackSpec(attack, four));
    EXPECT_FALSE(isValidAttackSpec(attack, contract()));
    attack["roundRobinLength"] = 5;
    EXPECT_FALSE(isValidAttackSpec(attack, four));
    json pages = defaultPages();
    // Each erase(4) removes whatever now sits at index 4, so four calls drop pages 4 to 7 and
    // leave four.
    pages.erase(4);
    pages.erase(4);
    pages.erase(4);
    pages.erase(4);
    EXPECT_TRUE(isValidAttackOrderPages(pages, four));
}

}  // namespace
}  // namespace tonquill
