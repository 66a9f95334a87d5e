// The host object run shared by the intake fuzz targets: feeds arbitrary messages to the host
// object (named messages with any atom text, "fromJweb", bare selectors, chunk frames, wakes and
// queue runs). Nothing may escape a message handler, and everything the outlet sends must be ASCII
// JSON text. Included by those targets only.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/core/fast_json_parse.hpp"
#include "tonquill/core/request_json.hpp"
#include "tonquill/external/flat_chunk_frame.hpp"
#include "tonquill/external/tonquill_ext.hpp"
#include "tonquill/platform/stand_in_host.hpp"
#include "fuzz_require.hpp"

namespace external_intake_harness {

using tonquill::host::Atom;

struct World {
    World() {
        std::string root = (std::filesystem::temp_directory_path() / "tonquill-fuzz-XXXXXX").string();
        require(::mkdtemp(root.data()) != nullptr, "temporary folder");
        ::setenv("HOME", root.c_str(), 1);
        // Clipboard tools that succeed at once, so popen stays quick and quiet.
        std::string const bin = root + "/bin";
        std::filesystem::create_directories(bin);
        for (auto const& [name, body] : {std::pair{"pbpaste", "printf 'C'"}, std::pair{"pbcopy", "cat >/dev/null"}}) {
            std::ofstream(bin + "/" + name) << "#!/bin/sh\n" << body << "\n";
            ::chmod((bin + "/" + name).c_str(), 0755);
        }
        ::setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
        host = std::make_unique<tonquill::host::StandInHost>();
        require(tonquill::ext_main(*host).status == tonquill::host::ClassRegistrationStatus::registered, "registered");
        box = host->createObject(tonquill::kTonquillClassName);
        require(box != nullptr, "box");
        messages = host->registeredMessages(tonquill::kTonquillClassName);
    }
    std::unique_ptr<tonquill::host::StandInHost> host;
    tonquill::host::HostObject* box = nullptr;
    std::vector<std::string> messages;
};

inline std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + 1) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

// What the JSON library parses from the text. The quick parse gives the same value wherever it
// vouches for the text and costs a fraction of the library under the sanitizers, which counts
// with seeds of some hundred kilobytes; the library decides the rest.
inline nlohmann::json libraryParse(std::string const& text) {
    if (auto quick = tonquill::parseJsonFast(text, tonquill::kMaxRequestNesting)) return std::move(*quick);
    return nlohmann::json::parse(text);
}

// One run: the input's messages in order, then a queue run and the check of everything sent.
inline int runMessages(std::uint8_t const* data, std::size_t size) {
    static World world;
    auto& host = *world.host;
    std::string_view const input(reinterpret_cast<char const*>(data), size);
    // Messages are separated by newlines: a mode byte, a selector byte, then "\x1f"-separated atoms.
    for (std::string_view const message : split(input, '\n')) {
        if (message.size() < 2) continue;
        unsigned const mode = static_cast<unsigned char>(message[0]) % 6;
        std::string selector = world.messages[static_cast<unsigned char>(message[1]) % world.messages.size()];
        tonquill::host::Atoms atoms;
        for (std::string_view const part : split(message.substr(2), '\x1f')) atoms.push_back(Atom::symbol(std::string(part)));
        switch (mode) {
            case 0:  // a named message with text atoms
                host.send(*world.box, selector, atoms);
                break;
            case 1:  // any selector: the first atom becomes the selector
                selector = atoms.front().symbolName();
                atoms.erase(atoms.begin());
                host.send(*world.box, selector.empty() ? "anything" : selector, atoms);
                break;
            case 2: {  // a chunk frame; the quick reader must agree with the library
                std::string const& text = atoms.front().symbolName();
                if (auto const flat = tonquill::host::readFlatChunkFrame(text)) {
                    nlohmann::json const parsed = libraryParse(text);
                    require(*flat == parsed, "quick frame reader agrees with the parser");
                    for (auto const& [key, value] : parsed.items()) require((*flat)[key].type() == value.type(), "same number types");
                }
                host.send(*world.box, "__tq_to_core_chunk", atoms);
                break;
            }
            case 3:  // numbers as atoms
                host.send(*world.box, selector, {Atom::integer(static_cast<std::int64_t>(message.size())), Atom::real(0.5)});
                break;
            case 4:  // a wake
                host.deliverPowerMessage(tonquill::host::powerMessageSystemHasPoweredOn);
                host.advance(500.0);
                break;
            default:
                host.runMainThread();
                break;
        }
    }
    host.runMainThread();
    for (auto const& sent : host.outletMessages()) {
        require(sent.selector == "toJweb" || sent.selector == "toBridge", "outlet selector");
        require(sent.atoms.size() == 2, "type and text");
        std::string const& text = sent.atoms[1].symbolName();
        for (unsigned char c : text) require(c < 0x80, "outgoing text is ASCII");
        require(tonquill::parseJsonFast(text, tonquill::kMaxRequestNesting) || nlohmann::json::accept(text),
                "outgoing text is JSON");
    }
    host.clearOutletMessages();
    return 0;
}

}  // namespace external_intake_harness
