/*
 * Tests corpus initialisation: the status flags and message, loading cc.bin, pc.bin and the
 * optional cc-minor.bin from a folder, loading from memory buffers, reading a whole file, and the
 * once-only process-wide entry points. The CorpusFolder fixture gives each test its own temporary
 * folder. It also keeps one pair of corpora across every loadFrom call in a test, so later checks
 * can see what earlier loads left behind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "image_builder.hpp"
#include "tonquill/generation/corpus/init.hpp"

namespace tonquill {
namespace {

using testing::ChordImage;
using testing::LocalImage;

std::vector<std::uint8_t> chordFile() {
    ChordImage image;
    image.strings = {"I", "V"};
    image.bigrams = {{0, 1, 0.6f}, {1, 0, 0.9f}};
    return image.file();
}

// Minimal pc.bin: genre pop with one length-2 group holding a single candidate, enough for
// getPool("pop", 2) to find it.
std::vector<std::uint8_t> localFile() {
    LocalImage image;
    testing::LocalCandidateImage candidate;
    candidate.romans = {"I", "V"};
    image.genres = {{"pop", {{2, {candidate}}}}};
    return image.file();
}

class CorpusFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep apart the folders of different tests and of
        // concurrent runs.
        m_dir = std::filesystem::temp_directory_path() /
                ("tonquill-corpus-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // An empty byte list still creates the file, at zero length.
    void write(char const* name, std::vector<std::uint8_t> const& bytes) {
        std::ofstream(m_dir / name, std::ios::binary)
            .write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Each call gets a fresh status but loads into the fixture's shared corpora.
    CorpusInitStatus loadFrom(std::string const& directory) {
        CorpusInitStatus status;
        loadCorpusFiles(directory, m_chords, m_progressions, status);
        return status;
    }

    std::filesystem::path m_dir;
    ChordCorpus m_chords;
    LocalProgressionCorpus m_progressions;
};

TEST(CorpusInitStatusMessage, NamesTheFailedCorpora) {
    struct Case {
        bool chord;
        bool progression;
        char const* message;
    };
    // The message is a fixed prefix followed by the names of the failed corpora, chord before
    // progression and separated by a space; it stays empty when both load.
    Case const cases[] = {
        {true, true, ""},
        {false, true, "Required corpus initialization failed: chord suggestions"},
        {true, false, "Required corpus initialization failed: local progressions"},
        {false, false, "Required corpus initialization failed: chord suggestions local progressions"},
    };
    for (auto const& c : cases) {
        auto const status = makeCorpusInitStatus(c.chord, c.progression);
        EXPECT_EQ(status.chordCorpusLoaded, c.chord);
        EXPECT_EQ(status.progressionCorpusLoaded, c.progression);
        EXPECT_EQ(status.message, c.message);
    }
}

TEST_F(CorpusFolder, LoadsBothFilesEvenAfterATrailingSlash) {
    write("cc.bin", chordFile());
    write("pc.bin", localFile());
    // A trailing slash in the folder path must not break the join with the file names.
    auto const status = loadFrom(m_dir.string() + "/");
    EXPECT_TRUE(status.chordCorpusLoaded);
    EXPECT_TRUE(status.progressionCorpusLoaded);
    EXPECT_EQ(status.message, "");
    EXPECT_EQ(m_chords.getTransitionProb("V", "I"), 0.9f);
    EXPECT_NE(m_progressions.getPool("pop", 2), nullptr);
}

TEST_F(CorpusFolder, MissingEmptyOrBrokenFilesFailOnlyTheirCorpus) {
    write("pc.bin", localFile());
    auto status = loadFrom(m_dir.string());
    EXPECT_FALSE(status.chordCorpusLoaded);
    EXPECT_TRUE(status.progressionCorpusLoaded);
    EXPECT_EQ(status.message, "Required corpus initialization failed: chord suggestions");

    write("cc.bin", {});  // zero length counts as a failed read
    EXPECT_FALSE(loadFrom(m_dir.string()).chordCorpusLoaded);
    // No earlier call in this test loaded a chord corpus, so zero rows shows that the empty file
    // stored nothing.
    EXPECT_EQ(m_chords.bigramRowCount(), 0u);

    std::filesystem::remove(m_dir / "cc.bin");
    std::filesystem::create_directory(m_dir / "cc.bin");  // a folder in place of the file
    EXPECT_FALSE(loadFrom(m_dir.string()).chordCorpusLoaded);

    // An empty folder string fails both required corpora.
    status = loadFrom("");
    EXPECT_FALSE(status.chordCorpusLoaded);
    EXPECT_FALSE(status.progressionCorpusLoaded);
    EXPECT_EQ(status.message, "Required corpus initialization failed: chord suggestions local progressions");
}

// cc-minor.bin is optional: whether it is there, missing or broken, the two flags and the message
// are those of cc.bin and pc.bin alone, and minor keys fall back to cc.bin without it.
TEST_F(CorpusFolder, TheMinorFileHasAFlagOfItsOwn) {
    ChordImage minorImage;
    minorImage.strings = {"i", "V"};
    minorImage.bigrams = {{1, 0, 0.8f}};
    struct Case {
        char const* name;
        std::vector<std::uint8_t> minorFile;  // empty: no file
        bool minorLoaded;
    };
    // The broken case is a two-byte file, far too short to load.
    Case const cases[] = {{"missing", {}, false}, {"present", minorImage.file(), true}, {"broken", {'T', 'Q'}, false}};
    for (auto const& c : cases) {
        std::filesystem::remove(m_dir / "cc-minor.bin");
        if (!c.minorFile.empty()) write("cc-minor.bin", c.minorFile);
        // Each minor-file case runs with cc.bin both present and absent, to show that the minor
        // result never changes the required flags.
        for (bool const withChords : {true, false}) {
            std::filesystem::remove(m_dir / "cc.bin");
            if (withChords) write("cc.bin", chordFile());
            write("pc.bin", localFile());
            ChordCorpus chords;
            ChordCorpus minorChords;
            LocalProgressionCorpus progressions;
            CorpusInitStatus status;
            loadCorpusFiles(m_dir.string(), chords, minorChords, progressions, status);
            EXPECT_EQ(status.chordCorpusLoaded, withChords) << c.name;
            EXPECT_TRUE(status.progressionCorpusLoaded) << c.name;
            EXPECT_EQ(status.message, withChords ? "" : "Required corpus initialization failed: chord suggestions")
                << c.name;
            EXPECT_EQ(status.minorChordCorpusLoaded, c.minorLoaded) << c.name;

            // ModeChordCorpora receives only the two corpora and no status, yet it picks the minor
            // one exactly when that one loaded.
            ModeChordCorpora const corpora(chords, minorChords);
            EXPECT_EQ(&corpora.forMode(Mode::Major), &chords);
            EXPECT_EQ(&corpora.forMode(Mode::Minor), c.minorLoaded ? &minorChords : &chords) << c.name;
        }
    }
    CorpusInitStatus status;
    // With no folder, passing one corpus as both the chord and the minor target still reports both
    // required corpora as failed and the minor one as not loaded.
    loadCorpusFiles("", m_chords, m_chords, m_progressions, status);
    EXPECT_FALSE(status.minorChordCorpusLoaded);
    EXPECT_EQ(status.message, "Required corpus initialization failed: chord suggestions local progressions");
}

TEST(CorpusBuffers, NullChordBufferLoadsOnlyTheProgressions) {
    auto const local = localFile();
    ChordCorpus chords;
    LocalProgressionCorpus progressions;
    CorpusInitStatus status;
    // A null chord buffer with a non-zero size fails only the chord corpus; the progression buffer
    // still loads.
    loadCorpusBuffers(nullptr, 10, local.data(), local.size(), chords, progressions, status);
    EXPECT_FALSE(status.chordCorpusLoaded);
    EXPECT_TRUE(status.progressionCorpusLoaded);
    EXPECT_EQ(status.message, "Required corpus initialization failed: chord suggestions");
}

TEST(CorpusReadWholeFile, LeavesTheListAloneOnFailure) {
    // Prefilled so the test can see that a failed read leaves the existing content untouched.
    std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(readWholeFile("/nonexistent/tonquill/cc.bin", bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
}

// The process-wide entry points share one flag: whichever runs first is the only load.
TEST(CorpusInitOnce, OnlyTheFirstCallLoads) {
    auto const chord = chordFile();
    auto const local = localFile();
    CorpusInitStatus const* first = nullptr;
    // Two threads enter at once and both must get the same status object; first is read only after
    // join, which orders the racer's write before that read.
    std::thread racer([&] { first = &initializeCorpusDataFromMemoryOnce(chord.data(), chord.size(), local.data(),
                                                                        local.size()); });
    auto const& mine = initializeCorpusDataFromMemoryOnce(chord.data(), chord.size(), local.data(), local.size());
    racer.join();
    EXPECT_EQ(first, &mine);
    bool const chordLoaded = mine.chordCorpusLoaded;
    std::size_t const rows = g_chordCorpus.bigramRowCount();

    // A later call through the other entry point returns the same status and does not reload, so
    // the chord rows stay as they were.
    auto const& again = initializeCorpusDataFromResourceDirOnce("/nonexistent");
    EXPECT_EQ(&again, &mine);
    EXPECT_EQ(again.chordCorpusLoaded, chordLoaded);
    EXPECT_EQ(g_chordCorpus.bigramRowCount(), rows);
}

}  // namespace
}  // namespace tonquill
