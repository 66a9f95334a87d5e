/*
 * Tests the SHA-256 helpers: sha256Hex on text, sha256 on a raw buffer writing into a fixed-size
 * array, and bytesToHex. The digests cover well-known test vectors, lengths on each side of the
 * padding boundaries, a null empty buffer, and bytes that are zero or above 0x7f.
 */
#include "tonquill/document/sha256.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace tonquill {
namespace {

// "abcd...zabc..." of the given length: distinct bytes so a misplaced byte changes the digest.
std::string alphabet(std::size_t length) {
    std::string text;
    // i % 26 cycles through the alphabet, so length 28 gives "a...z" followed by "ab".
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    return text;
}

TEST(Sha256, StandardVectors) {
    struct Case {
        std::string input;
        char const* digest;
    };
    // Covers empty input, one short block, the 56- and 112-byte multi-block vectors, and a million
    // bytes that run through many blocks.
    Case const cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopq"
         "rstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (auto const& c : cases) {
        // A failure reports only the length, not the input, which could be a million bytes.
        EXPECT_EQ(sha256Hex(c.input), c.digest) << "length " << c.input.size();
    }
}

TEST(Sha256, PaddingBoundaries) {
    // Around 56 bytes the length field no longer fits in the final block.
    struct Case {
        std::size_t length;
        char const* digest;
    };
    // 55 + 1 padding byte + 8 length bytes = 64 fills one block; from 56 to 63 the length spills
    // into a second block. 64 and 65 straddle a full block, 119 and 120 repeat the boundary one
    // block later (119 + 9 = 128), and 128 is exactly two blocks.
    Case const cases[] = {
        {55, "595615dbe4f0f407ae397d08b4c2cb870cb9b0e11937416f950c5160acf9c005"},
        {56, "784f623b787495078e93ff28a25b581df0584055a7e71d8cd90c454716b92f51"},
        {63, "5ca3e1ef5207490eac01a795e5cc94d59582a5118bf9534665c8668d87aa647c"},
        {64, "2fcd5a0d60e4c941381fcc4e00a4bf8be422c3ddfafb93c809e8d1e2bfffae8e"},
        {65, "1b3cd1877ab2f2f19f7be001722554f336cb799df0329de0bb4c118dc6abc06d"},
        {119, "faef67da856d6fd9c8d12f9ed0a4fefd3cf0ce085ab43e2907418d457e3c354b"},
        {120, "c9512b08619c19fbb503c7da6b46ef20301e5f7a7a5f43989182398536f5c5c8"},
        {128, "6c05be2c4268843ae47e68e611277ce62c02153f2f4d2e1e2a1a4b44f766cf74"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(sha256Hex(alphabet(c.length)), c.digest) << "length " << c.length;
    }
}

TEST(Sha256, RawBufferAgreesWithTextFormAndHandlesEmptyNullBuffer) {
    std::string const text = alphabet(200);
    std::array<std::uint8_t, kSha256DigestSize> digest{};
    // The string's bytes are viewed as uint8_t so the raw form hashes the same bytes that the text
    // form does.
    sha256(reinterpret_cast<std::uint8_t const*>(text.data()), text.size(), digest);
    EXPECT_EQ(bytesToHex(digest.data(), digest.size()), sha256Hex(text));

    // A null pointer with zero length must hash as empty input, matching the digest of "".
    sha256(nullptr, 0, digest);
    EXPECT_EQ(bytesToHex(digest.data(), digest.size()), sha256Hex(""));
}

TEST(Sha256, HashesEmbeddedZeroAndHighBytes) {
    // Bytes taken as they are: no terminator, no sign trouble with bytes above 0x7f.
    EXPECT_EQ(sha256Hex(std::string_view("\x00\xff\x80", 3)),
              "f742b965f156c10374bc23aea96e3a8aff8facd6fc079defeaa30219ad86f211");
}

TEST(BytesToHex, LowercaseHighNibbleFirst) {
    // Zero bytes give an empty string, even with a null pointer.
    EXPECT_EQ(bytesToHex(nullptr, 0), "");
    std::uint8_t const bytes[] = {0x00, 0xab, 0x0f, 0xf0, 0x9c};
    // Only the first count bytes are read. 0x00 becomes "00", so leading zeros are kept and the
    // digits are lowercase.
    EXPECT_EQ(bytesToHex(bytes, 2), "00ab");
    EXPECT_EQ(bytesToHex(bytes, 5), "00ab0ff09c");
}

}  // namespace
}  // namespace tonquill
