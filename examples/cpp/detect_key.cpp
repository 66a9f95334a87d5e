// examples/cpp/detect_key.cpp: the key of a chord list, with how sure the detector is.
#include <cmath>
#include <iostream>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_detection.hpp"
#include "tonquill/theory/pitch.hpp"

namespace {
tonquill::KeyDetectionResult detect(std::vector<char const*> const& symbols) {
    std::vector<tonquill::WeightedChordLike> chords;
    for (char const* symbol : symbols) {
        tonquill::Chord const chord = *tonquill::Chord::parse(symbol);
        chords.push_back({chord.root, chord.quality.symbol, chord.bass, 1.0});
    }
    tonquill::KeyDetectionResult const detected = tonquill::detectKeyDetailed(chords);
    std::cout << detected.key.name() << ", confidence " << std::round(detected.confidence * 100) / 100 << '\n';
    return detected;
}
}  // namespace

int main() {
    tonquill::KeyDetectionResult const detected = detect({"Am", "F", "C", "G", "Am", "E7"});  // A minor, confidence 1

    // The three of the table: the runner-up decides the confidence.
    tonquill::KeyDetectionResult const cadence = detect({"Am", "Dm", "E7", "Am"});  // A minor, confidence 0.14
    tonquill::KeyDetectionResult const loop = detect({"Am", "F", "C", "G"});         // C major, confidence 1
    tonquill::KeyDetectionResult const two = detect({"C", "G"});                     // G major, confidence 0.3

    return detected.key.tonic == 9 && detected.key.mode == tonquill::Mode::Minor && cadence.key.tonic == 9 &&
                   cadence.confidence < 0.2 && loop.key.tonic == 0 && loop.confidence == 1.0 && two.key.tonic == 7 &&
                   two.confidence > 0.2 && two.confidence < 0.4
               ? 0
               : 1;
}
