// examples/cpp/voice_chord.cpp: one chord voiced in a style, an octave and an inversion, as MIDI notes.
#include <iostream>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/voicing.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace {
void print(std::vector<int> const& notes) {
    for (int note : notes) std::cout << note << ' ';
    std::cout << '\n';
}
}  // namespace

int main() {
    tonquill::Chord const chord = *tonquill::Chord::parse("Ebmaj9");
    tonquill::VoicingStyle const style = *tonquill::parseVoicingStyle("kenny-barron");

    std::vector<int> const root = tonquill::Voicing::generate(chord, style, 3, {}).toMidi();
    print(root);  // 51 58 65 67 74

    tonquill::VoicingOptions inverted;
    inverted.inversion = 1;  // positive inversions go up, negative down
    std::vector<int> const first = tonquill::Voicing::generate(chord, style, 3, inverted).toMidi();
    print(first);

    return root == std::vector<int>{51, 58, 65, 67, 74} && first != root && first.size() == root.size() ? 0 : 1;
}
