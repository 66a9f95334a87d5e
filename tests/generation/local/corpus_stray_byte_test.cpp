// Corpus strings holding a byte that is not UTF-8: the corpus keeps them as stored, and a reply
// that quotes one (an invalid token, a mode family or subcategory, the debug report) shows the bad
// byte as U+FFFD, so the reply can be sent.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "../corpus/image_builder.hpp"
#include "generation_fixture.hpp"
#include "tonquill/generation/local/generation_request.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::ChordImage;
using testing::templateOf;
using testing::templatesOf;

std::string const kFffd = "\xEF\xBF\xBD";

ChordCorpus chordsFromImage(ChordImage const& image) {
    auto const bytes = image.file();
    ChordCorpus corpus;
    EXPECT_TRUE(corpus.loadFromBinary(bytes.data(), bytes.size()));
    return corpus;
}

// The reply as it is sent: strict serialisation refuses text that is not UTF-8.
std::string sentText(CoreReply const& reply) {
    try {
        return reply.payload.dump();
    } catch (json::type_error const& error) {
        ADD_FAILURE() << "the reply cannot be sent: " << error.what();
        return {};
    }
}

class CorpusStrayByte : public ::testing::Test {
protected:
    RecentLocalResults m_recent;

    CoreReply answer(ChordCorpus const& chords, LocalProgressionCorpus const& templates, json request) {
        request["request_id"] = "r1";
        request["debug_sequential"] = true;
        if (!request.contains("key")) request["key"] = {{"root", "C"}, {"mode", "major"}};
        return handleGenerateLocalProgression(request, {chords, templates, m_recent});
    }
};

// A chord-corpus follower with a stray byte is drawn at temperature 1 and cannot be read.
TEST_F(CorpusStrayByte, AChordCorpusToken) {
    ChordImage image;
    image.strings = {"I", "vi\xE9", "IV", "V"};
    image.bigrams = {{0, 1, 1.0f}, {2, 3, 1.0f}};
    ChordCorpus const chords = chordsFromImage(image);
    LocalProgressionCorpus const templates = templatesOf({{"rock", {{4, {templateOf({"I", "IV", "V", "I"})}}}}});
    CoreReply const reply = answer(chords, templates, {{"genre", "Rock"}, {"temperature", 1.0}, {"debug_trace", true}});
    std::string const text = sentText(reply);
    EXPECT_EQ(reply.type, "local_progression_error") << text;
    EXPECT_EQ(reply.payload["invalid_token"], "vi" + kFffd) << text;
    EXPECT_EQ(reply.payload["corpus"]["generatedRoman"][1], "vi" + kFffd) << text;
    // The corpus keeps the token as stored.
    EXPECT_FALSE(chords.getFollowing("I", 4).empty());
    EXPECT_EQ(chords.getFollowing("I", 4).front().first, "vi\xE9");
}

// A byte after every Roman token of the local-progression corpus.
TEST_F(CorpusStrayByte, ALocalProgressionToken) {
    ChordCorpus const chords = testing::chordsOf(R"({"I": {"IV": 1.0}, "i": {"iv": 1.0}})");
    LocalProgressionCorpus const templates =
        templatesOf({{"rock", {{4, {templateOf({"I\xFF", "IV\xFF", "V\xFF", "I\xFF"})}}}}});
    CoreReply const reply = answer(chords, templates, {{"genre", "Rock"}, {"temperature", 0.0}, {"debug_trace", true}});
    std::string const text = sentText(reply);
    EXPECT_EQ(reply.type, "local_progression_error") << text;
    EXPECT_EQ(reply.payload["invalid_token"], "I" + kFffd) << text;
    EXPECT_EQ(reply.payload["corpus"]["sourceRoman"], json({"I" + kFffd, "IV" + kFffd, "V" + kFffd, "I" + kFffd}))
        << text;
}

// A byte after a mode family and a subcategory: the Modal Colors replies name them mended.
TEST_F(CorpusStrayByte, AModeFamilyAndSubcategory) {
    ChordCorpus const chords = testing::chordsOf(R"({"I": {"IV": 1.0}, "i": {"iv": 1.0}})");
    LocalProgressionCorpus const templates = templatesOf(
        {{"modalcolorslightdreamy", {{4, {templateOf({"I", "IV", "V", "I"}, "Lydian\xE9", "Bright\xC3")}}}},
         {"modalcolorsdarkexotic", {{4, {templateOf({"i", "iv", "v", "i"}, "Phrygian\xE9", "Dark\xC3")}}}}});
    struct Case {
        char const* genre;
        char const* mode;
        std::string modeFamily;
        std::string subcategory;
    };
    Case const cases[] = {
        {"Modal Colors: Light & Dreamy", "major", "Lydian" + kFffd, "Bright" + kFffd},
        {"Modal Colors: Dark & Exotic", "minor", "Phrygian" + kFffd, "Dark" + kFffd},
    };
    for (Case const& c : cases) {
        json const key = {{"root", "A"}, {"mode", c.mode}};
        CoreReply const reply = answer(chords, templates, {{"genre", c.genre}, {"temperature", 0.0}, {"key", key}});
        std::string const text = sentText(reply);
        ASSERT_EQ(reply.type, "local_progression_result") << c.genre << ": " << text;
        EXPECT_EQ(reply.payload["modeFamily"], c.modeFamily) << c.genre;
        EXPECT_EQ(reply.payload["subcategory"], c.subcategory) << c.genre;
    }
}

}  // namespace
}  // namespace tonquill
