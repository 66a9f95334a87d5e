/*
 * Rebuilds one oversized toCore message from numbered chunk frames, using an assembly the caller
 * holds. Each frame is checked for shape, lengths, index and total. Index 0 opens a fresh assembly
 * and reports an interruption if one was already pending. Later frames must match its id, type and
 * total, arrive in order and stay within the byte limit. When the last chunk lands, the pieces are
 * joined, the type is handed back and the assembly is cleared. The failure reports turn a failure
 * code into code and error texts, with the frame's own fields echoed.
 */
#include "tonquill/external/to_core_chunk.hpp"

#include <limits>
#include <type_traits>
#include <utility>

#include "tonquill/document/echoed_input.hpp"

namespace tonquill::host {

namespace {

// Among the failure paths, only a frame that disagrees with the pending assembly's id, type or
// total sets keepPending.
ToCoreChunkResult failure(ToCoreChunkFailure code, bool keepPending = false) {
    ToCoreChunkResult result;
    result.failed = true;
    result.code = code;
    result.keepPending = keepPending;
    return result;
}

// Empty text is refused as well as text longer than the maximum.
bool lengthWithin(std::string const& text, std::size_t maximum) { return !text.empty() && text.size() <= maximum; }

}  // namespace

// Accepts JSON integers from 0 to 2^63−1. Both -1 and an unsigned 2^63 give nothing, and
// floating-point numbers are refused even when whole.
std::optional<std::uint64_t> readUnsignedField(nlohmann::json const& value) noexcept {
    constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
    if (value.is_number_unsigned()) {
        auto const v = value.get<std::uint64_t>();
        if (v & kTopBit) return std::nullopt;
        return v;
    }
    if (value.is_number_integer()) {
        auto const v = value.get<std::int64_t>();
        if (v < 0) return std::nullopt;
        return static_cast<std::uint64_t>(v);
    }
    return std::nullopt;
}

void resetToCoreChunkAssembly(std::optional<ToCoreChunkAssembly>& assembly) noexcept { assembly.reset(); }

namespace {

// With a non-const frame, the chunk text is moved out of the frame instead of copied; the frame's
// text is taken, not duplicated.
template <class Frame>
ToCoreChunkResult acceptFrame(std::optional<ToCoreChunkAssembly>& assembly, Frame& frame) {
    if (!frame.is_object()) return failure(ToCoreChunkFailure::invalidFrame);
    auto const id = frame.find("id");
    auto const type = frame.find("type");
    auto const indexMember = frame.find("index");
    auto const totalMember = frame.find("total");
    auto const chunk = frame.find("chunk");
    if (id == frame.end() || type == frame.end() || indexMember == frame.end() || totalMember == frame.end() ||
        chunk == frame.end() || !id->is_string() || !type->is_string() || !chunk->is_string()) {
        return failure(ToCoreChunkFailure::invalidFrame);
    }
    auto const& idText = id->template get_ref<std::string const&>();
    auto const& typeText = type->template get_ref<std::string const&>();
    auto& piece = chunk->template get_ref<std::string const&>();
    if (!lengthWithin(idText, kMaxToCoreIdBytes)) return failure(ToCoreChunkFailure::invalidId);
    if (!lengthWithin(typeText, kMaxToCoreIdBytes) || typeText == kToCoreChunkSelector) {
        return failure(ToCoreChunkFailure::invalidType);
    }
    auto const index = readUnsignedField(*indexMember);
    auto const total = readUnsignedField(*totalMember);
    if (!index || !total) return failure(ToCoreChunkFailure::invalidIndex);
    // The total must be from 1 to kMaxToCoreChunks, and the index must be below it: with total 3,
    // an index of 3 is refused as invalidIndex.
    if (*total < 1 || *total > kMaxToCoreChunks) return failure(ToCoreChunkFailure::invalidTotal);
    if (*index >= *total) return failure(ToCoreChunkFailure::invalidIndex);
    if (piece.size() > kMaxToCoreChunkBytes) return failure(ToCoreChunkFailure::tooLarge);

    bool wasPending = false;
    // Index 0 always replaces a pending assembly. The frame is still accepted, and the result is
    // marked as failed with interrupted, while keepPending or complete is set as for any other
    // frame.
    if (*index == 0) {
        wasPending = assembly.has_value();
        assembly.emplace();
        assembly->id = idText;
        assembly->type = typeText;
        assembly->total = *total;
        assembly->chunks.reserve(static_cast<std::size_t>(*total));
    }
    // A nonzero index with nothing pending has no message to join.
    if (!assembly) return failure(ToCoreChunkFailure::invalidIndex);
    // A frame from a different message leaves the pending assembly untouched, and keepPending
    // tells the caller to keep it.
    if (assembly->id != idText || assembly->type != typeText || assembly->total != *total) {
        return failure(ToCoreChunkFailure::mismatch, true);
    }
    // A repeated or skipped index of the same message is refused. For example, index 2 when one
    // chunk is held gives mismatch.
    if (*index != assembly->chunks.size()) return failure(ToCoreChunkFailure::mismatch);
    // The check runs before adding, so a refused frame adds nothing to the assembly.
    if (assembly->bytes + piece.size() > kMaxToCoreMessageBytes) return failure(ToCoreChunkFailure::tooLarge);

    assembly->bytes += piece.size();
    if constexpr (std::is_const_v<Frame>) {
        assembly->chunks.push_back(piece);
    } else {
        assembly->chunks.push_back(std::move(chunk->template get_ref<std::string&>()));
    }

    ToCoreChunkResult result;
    if (wasPending) {
        result.failed = true;
        result.code = ToCoreChunkFailure::interrupted;
    }
    if (assembly->chunks.size() < assembly->total) {
        result.keepPending = true;
        return result;
    }
    // Reserves the summed byte count, then joins the chunks in index order.
    result.payload.reserve(static_cast<std::size_t>(assembly->bytes));
    for (auto const& part : assembly->chunks) result.payload += part;
    result.type = std::move(assembly->type);
    assembly.reset();
    result.complete = true;
    return result;
}

}  // namespace

ToCoreChunkResult acceptToCoreChunk(std::optional<ToCoreChunkAssembly>& assembly, nlohmann::json const& frame) {
    return acceptFrame(assembly, frame);
}

ToCoreChunkResult acceptToCoreChunk(std::optional<ToCoreChunkAssembly>& assembly, nlohmann::json& frame) {
    return acceptFrame(assembly, frame);
}

// Any code not listed below falls back to the invalid-framing texts. Only string id and type
// members are echoed. An integer index is copied as is, even when negative.
nlohmann::json toCoreChunkFailureReport(ToCoreChunkFailure code, nlohmann::json const& frame) {
    char const* codeText = "max_message_chunk_invalid";
    char const* errorText = "An oversized toCore message had invalid framing.";
    switch (code) {
        case ToCoreChunkFailure::interrupted:
            codeText = "max_message_chunk_interrupted";
            errorText = "An oversized toCore message was interrupted.";
            break;
        case ToCoreChunkFailure::mismatch:
            codeText = "max_message_chunk_mismatch";
            errorText = "An oversized toCore message arrived out of sequence.";
            break;
        case ToCoreChunkFailure::tooLarge:
            codeText = "max_message_chunk_too_large";
            errorText = "An oversized toCore message exceeded the supported size.";
            break;
        case ToCoreChunkFailure::none:
        case ToCoreChunkFailure::invalidId:
        case ToCoreChunkFailure::invalidType:
        case ToCoreChunkFailure::invalidIndex:
        case ToCoreChunkFailure::invalidTotal:
        case ToCoreChunkFailure::invalidFrame:
            break;  // the invalid-framing report
    }
    nlohmann::json report = {{"code", codeText}, {"error", errorText}, {"source", "core"}, {"recoveryRequired", false}};
    if (frame.is_object()) {
        auto const id = frame.find("id");
        if (id != frame.end() && id->is_string()) report["messageId"] = echoedInput(id->get_ref<std::string const&>());
        auto const type = frame.find("type");
        if (type != frame.end() && type->is_string()) {
            report["messageType"] = echoedInput(type->get_ref<std::string const&>());
        }
        auto const index = frame.find("index");
        if (index != frame.end() && (index->is_number_integer())) report["receivedIndex"] = *index;
    }
    return report;
}

// Carries no frame fields, because the frame could not be read.
nlohmann::json undecodableToCoreChunkReport() {
    return {{"code", "max_message_chunk_invalid"}, {"error", "An oversized toCore message could not be decoded."}};
}

}  // namespace tonquill::host
