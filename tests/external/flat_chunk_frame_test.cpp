// The quick frame reader gives exactly what the JSON library parses, or leaves the text to it.
#include "external_test_support.hpp"
#include "tonquill/external/flat_chunk_frame.hpp"

namespace tonquill::testing {
namespace {

// Each text in the first list must be read, and must equal what json::parse gives; each text in
// the second list must be refused, so that the library parses it instead.
TEST(FlatChunkFrame, ReadsWhatTheLibraryReadsOrNothing) {
    // These inputs cover an escaped chunk string, whitespace around every token, negative zero and
    // both ends of the 64-bit integer ranges.
    std::vector<std::string> const read = {
        R"({"id":"m","type":"t","index":0,"total":3,"chunk":"{\"a\": [1, \"\\u00e9\"]}"})",
        " {\n\t\"a\" : \"x\\/y\\b\\f\\n\\r\\t\" , \"b\" : -0 , \"c\" : 18446744073709551615 } ",
        R"({"n":-9223372036854775808,"m":-1})",
        "{}",
    };
    for (auto const& text : read) {
        auto const flat = host::readFlatChunkFrame(text);
        ASSERT_TRUE(flat.has_value()) << text;
        json const parsed = json::parse(text);
        EXPECT_EQ(*flat, parsed) << text;
        // Plain equality lets a signed and an unsigned integer of the same value match, so each
        // member's type is compared as well.
        for (auto const& [key, value] : parsed.items()) EXPECT_EQ((*flat)[key].type(), value.type()) << key;
    }
    std::vector<std::string> const left = {
        R"({"a":"\u00e9"})",   R"({"a":"é"})",     R"({"a":1.0})",      R"({"a":1e3})",
        R"({"a":01})",         R"({"a":18446744073709551616})",          R"({"a":-9223372036854775809})",
        R"({"a":1,"a":2})",    R"({"a":[1]})",     R"({"a":true})",     R"({"a":null})",
        R"({"a":"x)",          R"({"a":"x"} x)",   R"({"a":"x",})",     "[1]",
        "{\"a\":\"\x01\"}",    R"({"a":"\q"})",    "",                  R"({"a":-})",
    };
    for (auto const& text : left) EXPECT_FALSE(host::readFlatChunkFrame(text).has_value()) << text;
}

// Each special sequence is put at every position in a 24-byte run of 'a', so it falls before,
// inside and after each eight-byte block the reader skips through.
TEST(FlatChunkFrame, FindsEachSpecialByteAtEveryPlaceInALongPiece) {
    // Plain runs are skipped eight bytes at a time: a special byte must stop them wherever it lies.
    for (std::string const special : {"\\\"", "\\n", "\\u0041", "\x01", "\x1f", "\xc3\xa9", "\x80", "\""}) {
        for (std::size_t at = 0; at <= 24; ++at) {
            std::string piece(24, 'a');
            piece.insert(at, special);
            std::string const text = R"({"chunk":")" + piece + "\"}";
            auto const flat = host::readFlatChunkFrame(text);
            if (!json::accept(text) || special == "\\u0041" || static_cast<unsigned char>(special[0]) >= 0x80) {
                EXPECT_FALSE(flat.has_value()) << at << " " << text;
            } else {
                ASSERT_TRUE(flat.has_value()) << at << " " << text;
                EXPECT_EQ(*flat, json::parse(text)) << at;
            }
        }
    }
}

}  // namespace
}  // namespace tonquill::testing
