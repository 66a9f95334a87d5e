// The quick request parse gives exactly what the JSON library gives, or leaves the text to it so
// that every error keeps the library's words.
#include "tonquill/core/fast_json_parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tonquill/core/json_identical.hpp"
#include "tonquill/core/request_json.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

std::string nested(int levels, char const* open, char const* inner, char const* close) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    text += inner;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
}

void expectSameAsLibrary(std::string const& text) {
    ParsedRequestJson const quick = parseRequestJson(text);
    ParsedRequestJson const library = parseRequestJsonWithLibrary(text);
    ASSERT_EQ(quick.failure, library.failure) << text.substr(0, 80);
    if (quick.failure) return;  // the message of a failure is not used
    EXPECT_TRUE(jsonIdentical(quick.message, library.message)) << text.substr(0, 80);
    EXPECT_EQ(quick.message.dump(), library.message.dump()) << text.substr(0, 80);
}

struct Case {
    std::string text;
    bool quick;  // the quick parser takes it (otherwise the library parses it)
};

TEST(FastJsonParse, AgreesWithTheLibraryOnTrickyTexts) {
    std::vector<Case> const cases = {
        // integers: unsigned when non-negative, signed when negative, double past 64 bits
        {"0", true}, {"[1,-2,3]", true}, {"18446744073709551615", true}, {"9223372036854775807", true},
        {"9223372036854775808", true}, {"-9223372036854775808", true}, {"-9223372036854775809", false},
        {"18446744073709551616", false}, {"123456789012345678901234567890", false},
        {"-123456789012345678901234567890", false},
        // the library keeps "-0" signed: any integer zero beside a "-0" goes to the library
        {"-0", false}, {"[0,-0]", false}, {R"({"a":-0})", false}, {R"({"a":0,"b":"x-0"})", false},
        {"[0,-0.5,-0e1]", true}, {"-0.0", true}, {"[-0.0,0]", true},
        // doubles, overflow, underflow and subnormals
        {"0.1", true}, {"1E2", true}, {"1.5e+3", true}, {"-1.25e-3", true}, {"1e400", false}, {"-1e400", false},
        {"1e-400", true}, {"4.9e-324", true}, {"2.4703282292062327e-324", true}, {"2.4703282292062328e-324", true},
        {"1.7976931348623157e308", true}, {"1.7976931348623159e308", false},
        {"0.1000000000000000055511151231257827021181583404541015625", true}, {"1.", false}, {".5", false},
        {"01", false}, {"-", false}, {"1e", false},
        // strings: escapes, surrogates, NUL, control bytes, invalid UTF-8
        {R"("\u00e9\u266d")", true}, {R"("\ud83d\ude00")", true}, {R"("\ud800")", false}, {R"("\udc00")", false},
        {R"("\ud800\u0041")", false}, {R"("\ud800x")", false}, {R"("a\u0000b")", true}, {R"({"\u0000":1})", true},
        {R"("\/\b\f\n\r\t\"\\")", true}, {R"("\x")", false}, {R"("\u12")", false}, {R"("\uZZZZ")", false},
        {std::string("\"a\0b\"", 5), false}, {"\"\x01\"", false}, {"\"\x7f\"", true}, {"\"\xc3\xa9\"", true},
        {"\"\xf0\x9f\x98\x80\"", true}, {"\"\xff\"", false}, {"\"\xc3\"", false}, {"\"\xc0\x80\"", false},
        {"\"\xed\xa0\x80\"", false}, {"\"\xf4\x90\x80\x80\"", false}, {"\"x", false},
        // bytes outside strings
        {std::string("{}\0", 3), false}, {std::string("\0", 1), false}, {std::string("1\0", 2), false},
        {"\xef\xbb\xbf{}", false}, {"{}\xff", false},
        // structure
        {"", false}, {" \t\r\n", false}, {"{", false}, {"[1,]", false}, {R"({"a":1,})", false}, {"[1 2]", false},
        {R"({"a" 1})", false}, {"{}}", false}, {"[]x", false}, {"tru", false}, {"nul", false}, {"/* c */ {}", false},
        {"true", true}, {"false", true}, {"null", true}, {R"(  {"a" : [ true , false , null , {} , [] ] }  )", true},
        // repeated keys: the last one counts
        {R"({"a":1,"a":2})", true}, {R"({"a":{"b":1},"a":[2]})", true}, {R"({"b":1,"a":2,"b":"x"})", true},
        // nesting: 512 containers are read, 513 are refused with the bound's own text
        {nested(512, "[", "", "]"), true}, {nested(513, "[", "", "]"), false},
        {nested(511, "{\"a\":", "{}", "}"), true}, {nested(512, "{\"a\":", "[]", "}"), false},
        {nested(5000, "[", "", "]"), false}, {nested(600, "[", "", ""), false}, {nested(600, "[", "1,", "]"), false},
        // a long text
        {R"({"request_id":"big","pad":")" + std::string(4 << 20, 'p') + "\"}", true},
    };
    for (auto const& c : cases) {
        expectSameAsLibrary(c.text);
        EXPECT_EQ(parseJsonFast(c.text, kMaxRequestNesting).has_value(), c.quick) << c.text.substr(0, 80);
    }
}

TEST(FastJsonParse, TheLibraryWordsTheNestingAndNumberErrors) {
    EXPECT_EQ(parseRequestJson(nested(513, "[", "", "]")).failure, "nesting deeper than 512 levels");
    EXPECT_EQ(parseRequestJson("1e400").failure,
              "[json.exception.out_of_range.406] number overflow parsing '1e400'");
    json const minusZero = parseRequestJson("-0").message;
    EXPECT_TRUE(minusZero.is_number_integer() && !minusZero.is_number_unsigned());
    EXPECT_TRUE(parseRequestJson("0").message.is_number_unsigned());
}

// The library pass reads without building: a syntax error anywhere wins over the nesting bound,
// and a long array of small objects that fails late still names its column.
TEST(FastJsonParse, TheLibraryPassKeepsItsErrorTexts) {
    std::string longArray = "{\"type\":\"parse_chord\",\"x\":[";
    for (int i = 0; i < 20000; ++i) longArray += i == 0 ? "{}" : ",{}";
    longArray += "],}";
    struct ErrorCase {
        std::string text;
        std::string failure;  // the whole text, or its start where the library quotes what it read
    };
    std::vector<ErrorCase> const cases = {
        {nested(600, "[", "", "]") + "x",
         "[json.exception.parse_error.101] parse error at line 1, column 1201: syntax error while parsing value - "
         "invalid literal; last read: '[[["},
        {nested(600, "[", "", "]"), "nesting deeper than 512 levels"},
        {longArray,
         "[json.exception.parse_error.101] parse error at line 1, column 60029: syntax error while parsing object key "
         "- unexpected '}'; expected string literal"},
        {"{\"a\":1", "[json.exception.parse_error.101] parse error at line 1, column 7: syntax error while parsing "
                     "object - unexpected end of input; expected '}'"},
    };
    for (auto const& c : cases) {
        ParsedRequestJson const parsed = parseRequestJsonWithLibrary(c.text);
        ASSERT_TRUE(parsed.failure.has_value()) << c.text.substr(0, 40);
        EXPECT_EQ(parsed.failure->substr(0, c.failure.size()), c.failure) << c.text.substr(0, 40);
        EXPECT_EQ(parseRequestJson(c.text).failure, parsed.failure) << c.text.substr(0, 40);
    }
}

}  // namespace
}  // namespace tonquill
