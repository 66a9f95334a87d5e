/*
 * Produces a warning for the preset library file behind a preset request when the engine cannot
 * read that file, either because it is too large or because it does not parse. presetLibraryHint
 * maps the request type to a library definition and resolves its path. It then stats the file and
 * asks judge for a verdict only when the cached entry for that path no longer matches the file.
 * Verdicts live in a function-local static map keyed by path, so a file that stays unchanged is
 * read at most once.
 */
#include "preset_library_hint.hpp"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>

#include "hint_text.hpp"
#include "tonquill/document/bounded_json.hpp"
#include "tonquill/document/echoed_input.hpp"
#include "tonquill/host/gesture_preset_library.hpp"
#include "tonquill/host/native_file_system.hpp"
#include "tonquill/host/preset_library.hpp"
#include "tonquill/host/rhythm_preset_library.hpp"

namespace tonquill::run {

namespace {

// What was said of one file, and the state of the file it was said of.
struct Verdict {
    // The stat fields the verdict was made against; sameFile compares them with a fresh stat to
    // decide whether the verdict still holds.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    // Empty when the file was judged readable, or when it could not be opened.
    std::optional<std::string> hint;

    // All five fields must match. A rewrite that keeps the size but moves the nanosecond
    // modification time counts as a change, and so does a replacement by rename, because the inode
    // changes.
    bool sameFile(struct stat const& now) const {
        return device == now.st_dev && inode == now.st_ino && size == now.st_size &&
               modified.tv_sec == now.st_mtim.tv_sec && modified.tv_nsec == now.st_mtim.tv_nsec;
    }
};

// The size test comes first, so a file over the limit draws its hint without being read into
// memory.
std::optional<std::string> judge(std::string const& path, struct stat const& now) {
    if (static_cast<std::uint64_t>(now.st_size) > host::kMaximumStoredFileSize) {
        return "the preset library " + path + " is " + std::to_string(now.st_size) + " bytes, more than the " +
               std::to_string(host::kMaximumStoredFileSize) + " the engine reads; every request on it fails";
    }
    std::ifstream file(path, std::ios::binary);
    // A file that stat sees but that cannot be opened gets no hint.
    if (!file) return std::nullopt;
    std::string const text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    BoundedJsonParse const parsed = parseJsonWithNestingBound(text, kMaxJsonNesting);
    // A readable file yields no hint.
    if (!parsed.failure) return std::nullopt;
    return "the preset library " + path + " does not parse: " + echoedParserMessage(*parsed.failure);
}

}  // namespace

std::optional<std::string> presetLibraryHint(std::string_view type) {
    host::PresetLibraryDefinition const* definition = nullptr;
    if (type == "rhythm_preset_request") definition = &host::rhythmPresetLibraryDefinition();
    if (type == "gesture_preset_request") definition = &host::gesturePresetLibraryDefinition();
    // Any other request type has no preset library and gets no hint.
    if (definition == nullptr) return std::nullopt;
    std::string path;
    try {
        path = host::presetLibraryPath(definition->fileName);
    } catch (std::exception const&) {
        return std::nullopt;  // no HOME: the request's own reply says so
    }
    struct stat now {};
    // A missing path or a path that is not a regular file gives no hint and leaves the cache
    // untouched.
    if (::stat(path.c_str(), &now) != 0 || !S_ISREG(now.st_mode)) return std::nullopt;
    static std::map<std::string, Verdict> verdicts;
    Verdict& verdict = verdicts[path];
    if (!verdict.sameFile(now)) {
        // The whole entry is replaced, so later calls return this hint without reading the file
        // until its stat changes.
        verdict = Verdict{now.st_dev, now.st_ino, now.st_size, now.st_mtim, judge(path, now)};
    }
    return verdict.hint;
}

}  // namespace tonquill::run
