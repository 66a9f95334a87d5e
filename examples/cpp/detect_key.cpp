// examples/cpp/detect_key.cpp: the key of a chord list, with how sure the detector is.
#include <iostream>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_detection.hpp"
#include "tonquill/theory/pitch.hpp"

int main() {
    std::vector<tonquill::WeightedChordLike> chords;
    for (char const* symbol : {"Am", "F", "C", "G", "Am", "E7"}) {
        tonquill::Chord const chord = *tonquill::Chord::parse(symbol);
        chords.push_back({chord.root, chord.quality.symbol, chord.bass, 1.0});
    }
    tonquill::KeyDetectionResult const detected = tonquill::detectKeyDetailed(chords);
    std::cout << detected.key.name() << ", confidence " << detected.confidence << '\n';

    return detected.key.tonic == 9 && detected.key.mode == tonquill::Mode::Minor ? 0 : 1;
}
