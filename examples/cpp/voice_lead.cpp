// examples/cpp/voice_lead.cpp: automatic voice leading of a progression. The first slot is the
// anchor; the solver picks the others near it. Results are in an octave-3 frame: a slot's notes
// are moved by 12 x octave - 36 for its own octave.
#include <algorithm>
#include <iostream>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/progression/auto_voice_leading.hpp"
#include "tonquill/voicing/voicing.hpp"
#include "tonquill/voicing/voicing_style.hpp"

int main() {
    std::vector<tonquill::VoiceLeadSlot> slots;
    for (char const* symbol : {"Dm7", "G7", "Cmaj7"}) {
        tonquill::VoiceLeadSlot slot;
        slot.chord = *tonquill::Chord::parse(symbol);
        slot.style = tonquill::VoicingStyle::Closed;
        slot.octave = 4;
        slots.push_back(slot);
    }
    std::vector<tonquill::VoiceLeadResult> const results =
        tonquill::optimizeVoiceLeading(slots, tonquill::AutoVoicingMode::Auto, /*allowBassChanges=*/false, nullptr);

    int const shift = 12 * slots[0].octave - 36;
    for (tonquill::VoiceLeadResult const& result : results) {
        for (int note : result.voicing.toMidi()) std::cout << note + shift << ' ';
        std::cout << '\n';
    }

    // Each result holds its chord's pitch classes.
    for (std::size_t i = 0; i < results.size(); ++i) {
        for (int note : results[i].voicing.toMidi()) {
            std::vector<tonquill::PitchClass> const classes = slots[i].chord.pitchClasses();
            if (std::find(classes.begin(), classes.end(), note % 12) == classes.end()) return 1;
        }
    }
    return results.size() == slots.size() ? 0 : 1;
}
