// Reassembly of a long inbound request sent as ordered chunk frames {id, type, index, total,
// chunk} on "__tq_to_core_chunk", with its framing checks. Driven by the host object's intake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tonquill::host {

inline constexpr char kToCoreChunkSelector[] = "__tq_to_core_chunk";
inline constexpr std::uint64_t kMaxToCoreChunks = 512;
inline constexpr std::size_t kMaxToCoreChunkBytes = 12000;
inline constexpr std::uint64_t kMaxToCoreMessageBytes = 4194304;  // 4 MiB
inline constexpr std::size_t kMaxToCoreIdBytes = 128;

// The message in progress.
struct ToCoreChunkAssembly {
    std::string id;
    std::string type;
    std::uint64_t total = 0;
    std::vector<std::string> chunks;  // in index order
    std::uint64_t bytes = 0;
};

enum class ToCoreChunkFailure : std::uint8_t {
    none = 0,
    invalidId = 1,
    invalidType = 2,
    invalidIndex = 3,
    invalidTotal = 4,
    invalidFrame = 5,
    interrupted = 6,
    mismatch = 7,
    tooLarge = 8,
};

struct ToCoreChunkResult {
    bool failed = false;
    ToCoreChunkFailure code = ToCoreChunkFailure::none;
    std::string type;     // valid when complete
    std::string payload;  // valid when complete: the joined text
    bool complete = false;
    bool keepPending = false;  // the message in progress survives this failure
};

// Checks one frame against the message in progress and applies it. Index 0 always starts a new
// message (code 6 reports the one it replaced); a foreign id, type or total is refused with
// code 7 and keepPending. Never throws except for allocation failure.
ToCoreChunkResult acceptToCoreChunk(std::optional<ToCoreChunkAssembly>& assembly, nlohmann::json const& frame);
// The same, but a kept piece is moved out of the frame's "chunk" member instead of copied.
ToCoreChunkResult acceptToCoreChunk(std::optional<ToCoreChunkAssembly>& assembly, nlohmann::json& frame);

// Discards the message in progress, if any.
void resetToCoreChunkAssembly(std::optional<ToCoreChunkAssembly>& assembly) noexcept;

// A JSON integer of either signedness below 2^63; nothing for anything else.
std::optional<std::uint64_t> readUnsignedField(nlohmann::json const& value) noexcept;

// The "host_error" payload reporting a failure: {code, error, source "core", recoveryRequired
// false} plus "messageId", "messageType" (string members, cut as echoedInput cuts them) and
// "receivedIndex" (an integer "index", negative ones included) read from the frame.
nlohmann::json toCoreChunkFailureReport(ToCoreChunkFailure code, nlohmann::json const& frame);

// The "host_error" payload for a frame text that is not JSON.
nlohmann::json undecodableToCoreChunkReport();

}  // namespace tonquill::host
