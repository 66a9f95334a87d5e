/*
 * Turns hand-written modal template lines into corpus tokens and checks that each keeps its mode.
 * tokenizeModalTemplates parses every chord symbol and names it with corpusRomanForChord in the
 * line's key. It then requires each token to pass isCorpusTokenUsable, inferRomanModeDetailed to
 * read the line's mode, and modalIdentityProblem to return empty, throwing std::runtime_error at
 * the first failure. probeModalTemplates runs that tokenization one line at a time, so a bad line
 * is reported instead of ending the run, and adds the key Key::detect reads from the raw chords.
 */
#include "corpus/modal_templates.hpp"

#include <stdexcept>

#include "corpus/token_validation.hpp"
#include "tonquill/generation/corpus/local_progression_corpus.hpp"
#include "tonquill/generation/corpus/roman.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_detection.hpp"
#include "tonquill/theory/note_spelling.hpp"
#include "tonquill/theory/roman_mode_inference.hpp"

namespace tonquill::corpus_tool {
namespace {

// Accidentals in ASCII then the numeral letters; everything after them dropped.
std::string canonicalHead(std::string const& token) {
    std::string_view text(token);
    // Only the part before a slash counts, so an applied token's head is its own numeral; with no
    // slash, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('/'));
    std::string out;
    // Each leading three-byte accidental prefix becomes one ASCII sign, and repeated prefixes
    // stack in order.
    while (true) {
        if (text.starts_with("\xE2\x99\xAD")) {
            out += 'b';
            text.remove_prefix(3);
        } else if (text.starts_with("\xE2\x99\xAF")) {
            out += '#';
            text.remove_prefix(3);
        } else {
            break;
        }
    }
    // Only the numeral letters follow; quality and figure characters after them end the head, so a
    // token and its seventh or inversion share one head.
    while (!text.empty() && (text.front() == 'I' || text.front() == 'V' || text.front() == 'i' || text.front() == 'v')) {
        out += text.front();
        text.remove_prefix(1);
    }
    return out;
}

std::string describe(ModalTemplateLine const& line) {
    std::string text = line.subcategory + " in " + line.keyRoot + ":";
    for (auto const& chord : line.chords) text += " " + chord;
    return text;
}

}  // namespace

std::string modalIdentityProblem(std::vector<std::string> const& tokens, ModalTemplateLine const& line) {
    std::string const mf = normalizeCorpusNameKey(line.modeFamily);
    std::string const sc = normalizeCorpusNameKey(line.subcategory);
    // Dark & Exotic lines take the tonic case from their family (upper only for Phrygian
    // Dominant); every other line takes it from line.mode.
    bool const dark = normalizeCorpusNameKey(line.genre) == "modalcolorsdarkexotic";
    bool const dominant = dark && (mf == "phrygiandominant" || sc == "phrygiandominant");
    bool const phrygian = dark && !dominant && (mf == "phrygian" || sc == "phrygian");
    bool const majorTonic = dark ? dominant : line.mode == Mode::Major;
    std::string const tonic = majorTonic ? "I" : "i";
    std::string const wrong = majorTonic ? "i" : "I";
    bool hasTonic = false;
    // Families other than Phrygian and Phrygian Dominant need no bII neighbour, so they start with
    // identity already met.
    bool identity = !dominant && !phrygian;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        std::string const a = canonicalHead(tokens[i]);
        // The pair wraps around: the last token's neighbour is the first, so a loop ending on bII
        // and restarting on the tonic counts. An empty token list skips the loop and reports no
        // tonic.
        std::string const b = canonicalHead(tokens[(i + 1) % tokens.size()]);
        // A head equal to the opposite-case tonic fails at once, before later tokens are examined.
        if (a == wrong) return "holds the other tonic " + wrong;
        hasTonic = hasTonic || a == tonic;
        // Either order of tonic and bII counts; Phrygian also accepts bII followed by V.
        if ((a == tonic && b == "bII") || (a == "bII" && b == tonic) || (phrygian && a == "bII" && b == "V")) identity = true;
    }
    if (!hasTonic) return "has no tonic " + tonic;
    if (!identity) return "has no bII beside the tonic";
    return {};
}

std::string probeModalTemplates(std::vector<ModalTemplateLine> const& lines) {
    std::string out;
    for (auto const& line : lines) {
        try {
            // Tokenizing a single line makes a throw name only that line, and the loop carries on
            // with the next.
            auto const one = tokenizeModalTemplates({line});
            out += "ok\t";
            for (auto const& token : one.front().tokens) out += token + " ";
            // The generator retries a manual-key result whose chords detect in the other mode.
            std::vector<ChordLike> chords;
            for (auto const& symbol : line.chords) {
                // Reached only after tokenizeModalTemplates accepted the line, which throws when
                // any of its chords does not parse.
                auto const chord = Chord::parse(symbol);
                chords.push_back({chord->root, chord->quality.symbol, chord->bass});
            }
            Key const detected = Key::detect(chords);
            out += "\tdetects " + chromaticNoteName(detected, detected.tonic) + " " + modeName(detected.mode);
        } catch (std::runtime_error const& error) {
            out += std::string("FAIL\t") + error.what();
        }
        out += '\n';
    }
    return out;
}

std::vector<ModalTemplate> tokenizeModalTemplates(std::vector<ModalTemplateLine> const& lines) {
    std::vector<ModalTemplate> templates;
    for (auto const& line : lines) {
        // A key root that does not parse falls back to pitch class 0; minor lines use the natural
        // minor scale.
        Key const key{parsePitchClass(line.keyRoot).value_or(0), line.mode, MinorScaleType::Natural};
        ModalTemplate entry{line, {}};
        for (auto const& symbol : line.chords) {
            auto const chord = Chord::parse(symbol);
            if (!chord) throw std::runtime_error("modal template chord does not parse: " + describe(line));
            std::string token = corpusRomanForChord(*chord, key, line.keyRoot);
            if (!isCorpusTokenUsable(token, line.mode)) {
                throw std::runtime_error("modal template token " + token + " is not usable: " + describe(line));
            }
            entry.tokens.push_back(std::move(token));
        }
        // Rejects a line whose tokens, read without the key, would infer the other mode.
        if (inferRomanModeDetailed(entry.tokens).mode != line.mode) {
            std::string tokens;
            for (auto const& token : entry.tokens) tokens += " " + token;
            throw std::runtime_error("modal template reads as the other mode:" + tokens + " from " + describe(line));
        }
        if (auto const problem = modalIdentityProblem(entry.tokens, line); !problem.empty()) {
            throw std::runtime_error("modal template " + problem + ": " + describe(line));
        }
        templates.push_back(std::move(entry));
    }
    return templates;
}

}  // namespace tonquill::corpus_tool
