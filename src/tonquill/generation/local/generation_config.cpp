/*
 * Turns the key members of a local generation request into a LocalGenerationConfig, and picks
 * flats or sharps for the reply key's root. resolveLocalGenerationConfig reads auto_key first. It
 * then either checks a manual key object through manualKey and validateKeyObject, or takes the
 * tonic from debug_key_root or drawAutomaticKeyTonic. Both paths end by reading the same spelling
 * members. Every failure writes one message into the caller's error string and returns empty or
 * false.
 */
#include "tonquill/generation/local/generation_config.hpp"

#include <random>

namespace tonquill {

namespace {

// Each helper stores the message and returns the failing value, so a check can report and return
// in one statement.
bool fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

std::optional<LocalGenerationConfig> failed(std::string& error, std::string message) {
    error = std::move(message);
    return std::nullopt;
}

bool isTrue(nlohmann::json const& request, char const* name) {
    auto const it = request.find(name);
    return it != request.end() && it->is_boolean() && it->get<bool>();
}

// Checks in order that key is an object, that root and mode are strings, that root parses as a
// pitch class and that mode is exactly "major" or "minor". validateKeyObject then settles
// minorScaleType. rootSpelling is written only on success, so a failed call leaves the caller's
// placeholder as it was.
std::optional<Key> manualKey(nlohmann::json const& request, std::string& rootSpelling, std::string& error) {
    auto const key = request.find("key");
    if (key == request.end() || !key->is_object()) {
        error = "Manual-key local generation requires a key";
        return std::nullopt;
    }
    auto const root = key->find("root");
    auto const mode = key->find("mode");
    if (root == key->end() || mode == key->end() || !root->is_string() || !mode->is_string()) {
        error = "Manual-key local generation requires key root and mode";
        return std::nullopt;
    }
    std::string const& rootText = root->get_ref<std::string const&>();
    std::string const& modeText = mode->get_ref<std::string const&>();
    auto const tonic = parsePitchClass(rootText);
    if (!tonic) {
        error = "Invalid key root: " + rootText;
        return std::nullopt;
    }
    if (modeText != "major" && modeText != "minor") {
        error = "Invalid key mode: " + modeText;
        return std::nullopt;
    }
    bool const minor = modeText == "minor";
    MinorScaleType scale = MinorScaleType::Natural;
    if (!validateKeyObject(*key, minor, scale, error, "Key")) return std::nullopt;
    rootSpelling = rootText;
    return Key{*tonic, minor ? Mode::Minor : Mode::Major, scale};
}

}  // namespace

PitchClass drawAutomaticKeyTonic() {
    // Seeded on the first call only; later calls share this engine state without locking.
    static std::mt19937 engine = [] {
        std::random_device device("/dev/urandom");
        return std::mt19937(static_cast<std::uint32_t>(device()));
    }();
    while (true) {
        // Rejection sampling: the low four bits give 0-15 and only 0-11 are kept, so each of the
        // twelve tonics is equally likely. On average 16/12 draws are needed per tonic.
        auto const value = static_cast<std::uint32_t>(engine()) & 0xFu;
        if (value <= 11) return static_cast<PitchClass>(value);
    }
}

std::optional<LocalGenerationConfig> resolveLocalGenerationConfig(nlohmann::json const& request, std::string& error) {
    LocalGenerationConfig config;
    // find on a non-object returns end, so every member would look absent and the request would
    // fall through to the manual-key error; value() throws instead.
    if (!request.is_object()) (void)request.value("auto_key", false);  // the library's type error 306

    auto const autoKey = request.find("auto_key");
    if (autoKey != request.end()) {
        if (!autoKey->is_boolean()) return failed(error, "auto_key must be a boolean");
        config.autoKey = autoKey->get<bool>();
    }

    if (!config.autoKey) {
        auto key = manualKey(request, config.keyRootSpelling, error);
        if (!key) return std::nullopt;
        config.key = *key;
    } else {
        // contains is true for any value, null included, so an auto-key request must leave key out
        // entirely.
        if (request.contains("key")) return failed(error, "Auto-key local generation does not accept a fixed key");
        auto const debugRoot = request.find("debug_key_root");
        PitchClass tonic = 0;
        if (debugRoot != request.end()) {
            // debug_key_root is honoured only when debug_sequential is the boolean true and the
            // root is a string.
            if (!isTrue(request, "debug_sequential") || !debugRoot->is_string()) {
                return failed(error, "debug_key_root requires sequential debug generation");
            }
            auto const parsed = parsePitchClass(debugRoot->get_ref<std::string const&>());
            if (!parsed) return failed(error, "Invalid debug_key_root");
            tonic = *parsed;
        } else {
            tonic = drawAutomaticKeyTonic();
        }
        // An automatic key is always major with a natural scale. The "C" spelling is a
        // placeholder, not the name of the drawn tonic.
        config.key = Key{tonic, Mode::Major, MinorScaleType::Natural};
        config.keyRootSpelling = "C";
    }

    if (!parseSpellingPreference(request, config.spellingPreference, error)) return std::nullopt;
    if (!parseSimplifyAccidentals(request, config.simplifyAccidentals, error)) return std::nullopt;
    return config;
}

bool validateKeyObject(nlohmann::json const& key, bool isMinor, MinorScaleType& minorScaleType, std::string& error,
                       std::string_view label) {
    // Reset first, so every return, failing or not, leaves Natural unless melodic is accepted.
    minorScaleType = MinorScaleType::Natural;
    // A non-object key or a missing member counts as natural. "natural" is accepted in either
    // mode, and any non-string value reaches the final message.
    if (!key.is_object()) return true;
    auto const scale = key.find("minorScaleType");
    if (scale == key.end()) return true;
    if (scale->is_string() && *scale == "natural") return true;
    if (scale->is_string() && *scale == "melodic") {
        if (!isMinor) return fail(error, std::string(label) + " major mode requires natural minorScaleType");
        minorScaleType = MinorScaleType::Melodic;
        return true;
    }
    return fail(error, std::string(label) + " minorScaleType must be natural or melodic");
}

DisplaySpellingOptions keyRootAccidentalPreference(SpellingPreference preference, bool simplifyAccidentals,
                                                   PitchClass tonic, std::string_view rootText) {
    DisplaySpellingOptions options;
    options.simplifyAccidentals = simplifyAccidentals;
    // The search for 'b' starts at index 1 so that the letter B itself is not read as a flat: "Bb"
    // gives flats, while "B" moves on to the preference.
    if (rootText.size() > 1 && rootText.find('b', 1) != std::string_view::npos) {
        options.useFlats = true;
    } else if (rootText.find('#') != std::string_view::npos) {
        options.useFlats = false;
    } else if (preference == SpellingPreference::Flats) {
        options.useFlats = true;
    } else if (preference == SpellingPreference::Sharps) {
        options.useFlats = false;
    } else {
        // Any other preference, such as the default Fifths, uses flats only for pitch classes 1,
        // 3, 8 and 10. Tonic 6 is therefore spelled with sharps.
        PitchClass const pc = tonic % 12;
        options.useFlats = pc == 1 || pc == 3 || pc == 8 || pc == 10;
    }
    return options;
}

}  // namespace tonquill
