// What the two recorded voice-leading sets share: the build's sanitizer switch, settings read from
// the environment, the sample of blocks a run takes, dice whose draws are fixed on every compiler, the note names they pick from, a
// random manual anchor, and the hash their digests are made of.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TONQUILL_VOICE_LEADING_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define TONQUILL_VOICE_LEADING_SANITIZED 1
#endif
#endif

namespace tonquill::testing {

inline int environmentSetting(char const* name, int fallback) {
    char const* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

// One block in how many of a recorded set runs. TONQUILL_GOLDEN_SAMPLE=N takes one in N in any build
// (CI's emulated and scalar runs; 1 runs all); unset, a sanitized build takes `sanitizedSpread`
// and any other build every block. `full` (the set's own _FULL variable) and recording run all.
inline int goldenSampleSpread(int sanitizedSpread, char const* full, bool recording) {
    if (recording || std::getenv(full) != nullptr) return 1;
    if (char const* value = std::getenv("TONQUILL_GOLDEN_SAMPLE")) {
        // A value that is no whole number from 1 up fails the test instead of quietly running it all
        // or not at all.
        char* end = nullptr;
        long const spread = std::strtol(value, &end, 10);
        if (end == value || *end != '\0' || spread < 1 || spread > 1 << 20) {
            throw std::invalid_argument(std::string("TONQUILL_GOLDEN_SAMPLE must be a whole number from 1: ") + value);
        }
        return static_cast<int>(spread);
    }
#ifdef TONQUILL_VOICE_LEADING_SANITIZED
    return sanitizedSpread;
#else
    (void)sanitizedSpread;
    return 1;
#endif
}

// std::mt19937's output is fixed by the standard; the distributions are not, so they are ours.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}
    int below(int n) { return static_cast<int>(m_engine() % static_cast<std::uint32_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    T const& pick(std::vector<T> const& values) {
        return values[static_cast<std::size_t>(below(static_cast<int>(values.size())))];
    }

private:
    std::mt19937 m_engine;
};

inline std::vector<std::string> const kRandomRoots = {"C", "C#", "Db", "D", "Eb", "D#", "E", "F", "F#",
                                                      "Gb", "G", "Ab", "G#", "A", "Bb", "A#", "B", "Cb"};
inline std::vector<std::string> const kRandomKeyRoots = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B", "F#", "C#"};
inline std::vector<std::string> const kRandomStyles = {"closed", "shell", "anthem", "split", "guide-color", "kenny-barron"};

// 2 to 5 rising notes from 40 to 60 up, as a slot's "manual_midi".
inline nlohmann::json randomManualMidi(Dice& dice) {
    nlohmann::json midi = nlohmann::json::array();
    int note = dice.between(40, 60);
    for (int k = dice.between(2, 5); k > 0; --k) {
        midi.push_back(note);
        note += dice.between(2, 9);
    }
    return midi;
}

// 64-bit FNV-1a.
inline std::uint64_t fnv(std::string const& text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace tonquill::testing
