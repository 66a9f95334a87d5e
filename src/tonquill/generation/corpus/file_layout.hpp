// Byte layouts of the two corpus files as their readers expect them after unscrambling.
// Shared by the readers (chord_corpus, local_progression_corpus) and the corpus tool that writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tonquill {

// Every integer is unsigned little-endian, floats are IEEE-754 single precision little-endian,
// nothing is aligned, and a string is a one-byte length followed by that many bytes.
inline constexpr std::size_t kCorpusMaxStringLength = 255;

// "cc.bin": header {magic, uint16 version, uint16 string count S}, S strings, uint32 bigram count B,
// B records {uint16 token, uint16 following, float32 probability}, uint32 trigram count T,
// T records {uint16 previous, uint16 current, uint16 next, float32 probability}. Indices point
// into the string table; trailing bytes are ignored.
namespace chord_corpus_layout {
inline constexpr std::string_view kMagic{"TQCP"};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kBigramRecordSize = 8;
inline constexpr std::size_t kTrigramRecordSize = 10;
inline constexpr std::size_t kMaxStrings = 65535;
}  // namespace chord_corpus_layout

// "pc.bin": header {magic, uint16 version V, uint16 genre count G}, then G genre records:
//   genre  = string name, uint8 group count C, C groups
//   group  = uint8 progression length, uint16 candidate count K, K candidates
//   candidate (fields present from the version shown):
//     uint8 R, R strings romans                                    1+
//     uint8 numeral case class (0 upper, 1 lower, 2 mixed/none), uint8 accidental count   2+
//     string mode family, string subcategory                       3+
//     string minor scale type: "", "natural" or "melodic" (any case)   5
//     uint8 E, E strings extras                                    3+
//     uint16 source index, uint8 source length, uint8 S, S strings source romans   4+
// Genre names are written already normalised (ASCII letters and digits, lower case).
namespace local_corpus_layout {
inline constexpr std::string_view kMagic{"TQLP"};
inline constexpr std::uint16_t kMinVersion = 1;
inline constexpr std::uint16_t kMaxVersion = 5;
inline constexpr std::uint16_t kCurrentVersion = 5;
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::uint16_t kFirstVersionWithClassBytes = 2;
inline constexpr std::uint16_t kFirstVersionWithModeFields = 3;
inline constexpr std::uint16_t kFirstVersionWithSource = 4;
inline constexpr std::uint16_t kFirstVersionWithMinorScaleType = 5;
inline constexpr std::uint8_t kNumeralCaseUpper = 0;
inline constexpr std::uint8_t kNumeralCaseLower = 1;
inline constexpr std::uint8_t kNumeralCaseMixed = 2;
inline constexpr std::string_view kMinorScaleNatural{"natural"};
inline constexpr std::string_view kMinorScaleMelodic{"melodic"};
}  // namespace local_corpus_layout

}  // namespace tonquill
