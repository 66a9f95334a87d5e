#include "tonquill/voicing/solver/enumerate/enumeration_scratch_detail.hpp"

namespace tonquill::detail {

EnumerationScratch& threadEnumerationScratch() {
    // Reserved once, when the thread first enumerates, so the buffers do not move later among
    // the voicings of long lists (the end-to-end voicings only when a run first keeps them so).
    thread_local EnumerationScratch scratch = [] {
        EnumerationScratch made;
        // One entry per grid octave or per pitch class of the set (and one more): the clipped grid
        // has 13 octaves, a chord at most 12 classes.
        constexpr std::size_t kGridEntries = 16;
        for (auto* entries : {&made.buffers.bases, &made.buffers.room, &made.buffers.basses, &made.buffers.spare,
                              &made.buffers.spareFrom, &made.buffers.taken}) {
            entries->reserve(kGridEntries);
        }
        made.buffers.reachable.reserve(kGridEntries);
        made.buffers.rooms.reserve(kGridEntries);
        constexpr std::size_t kNotes = 256;
        for (auto* notes : {&made.set, &made.buffers.voicing, &made.buffers.upper, &made.buffers.current}) {
            notes->reserve(kNotes);
        }
        return made;
    }();
    return scratch;
}

}  // namespace tonquill::detail
