/*
 * Serialises genre templates into the local progression corpus image through CorpusByteWriter. The
 * image holds the magic, the version and the genre count, then for each genre its name and length
 * groups. Each template in a group carries its numerals, two class bytes, mode family,
 * subcategory, scale type and source fields. numeralCaseClass and accidentalCount compute the
 * class bytes from a template's numerals. Template counts and numeral list lengths are checked
 * against their field sizes and throw std::runtime_error when too large.
 */
#include "corpus/local_corpus_builder.hpp"

#include <stdexcept>

#include "tonquill/generation/corpus/byte_writer.hpp"
#include "tonquill/generation/corpus/file_layout.hpp"

namespace tonquill::corpus_tool {

std::uint8_t numeralCaseClass(std::vector<std::string> const& romans) {
    bool upper = false;
    bool lower = false;
    for (auto const& token : romans) {
        std::size_t i = 0;
        while (i < token.size() && (token[i] == 'b' || token[i] == '#')) ++i;
        if (i == token.size()) continue;
        upper = upper || (token[i] >= 'A' && token[i] <= 'Z');
        lower = lower || (token[i] >= 'a' && token[i] <= 'z');
    }
    if (upper && !lower) return local_corpus_layout::kNumeralCaseUpper;
    if (lower && !upper) return local_corpus_layout::kNumeralCaseLower;
    // Mixed covers both cases present and also no readable numeral at all, as with an empty list.
    return local_corpus_layout::kNumeralCaseMixed;
}

std::uint8_t accidentalCount(std::vector<std::string> const& romans) {
    std::size_t count = 0;
    for (auto const& token : romans) {
        for (char c : token) count += (c == 'b' || c == '#') ? 1 : 0;
    }
    // Every 'b' or '#' in every token counts, including those after the numeral; the total is
    // clamped to 255 to fit the byte.
    return static_cast<std::uint8_t>(std::min<std::size_t>(count, 255));
}

std::vector<std::uint8_t> localCorpusImage(std::vector<GenreTemplates> const& genres) {
    CorpusByteWriter out;
    out.raw(local_corpus_layout::kMagic).u16(local_corpus_layout::kCurrentVersion).u16(static_cast<std::uint16_t>(genres.size()));
    for (auto const& genre : genres) {
        out.str(genre.name).u8(static_cast<std::uint8_t>(genre.byLength.size()));
        for (auto const& [length, templates] : genre.byLength) {
            if (templates.size() > 0xFFFF) throw std::runtime_error("too many templates in one group");
            out.u8(static_cast<std::uint8_t>(length)).u16(static_cast<std::uint16_t>(templates.size()));
            for (auto const& t : templates) {
                if (t.romans.size() > 255 || t.sourceRomans.size() > 255) throw std::runtime_error("template too long");
                out.u8(static_cast<std::uint8_t>(t.romans.size()));
                for (auto const& token : t.romans) out.str(token);
                out.u8(numeralCaseClass(t.romans)).u8(accidentalCount(t.romans));
                out.str(t.modeFamily).str(t.subcategory);
                // Major templates write an empty string in this field.
                out.str(t.mode == Mode::Minor ? local_corpus_layout::kMinorScaleNatural : std::string_view{});
                out.u8(0);  // no extras
                out.u16(t.sourceIndex).u8(static_cast<std::uint8_t>(t.sourceRomans.size()));
                out.u8(static_cast<std::uint8_t>(t.sourceRomans.size()));
                for (auto const& token : t.sourceRomans) out.str(token);
            }
        }
    }
    return out.take();
}

}  // namespace tonquill::corpus_tool
