// Content fingerprint of a rendered note list: SHA-256 of a canonical text with beats rounded
// to ten-thousandths. Used by the render handler for clip payloads.
#pragma once

#include <string>
#include <vector>

#include "tonquill/performance/rendered_phrase.hpp"

namespace tonquill {

// The canonical decimal of a beat value: round(x * 10000) half away from zero, written without
// trailing zeros ("2", "2.5", "0.0625", "-1.25"); a value that rounds to zero is "0".
// The scaled value saturates at the 64-bit range; NaN is "nan".
std::string formatFingerprintNumber(double x);

// "[{"pitch":P,"start_time":S,"duration":D,"velocity":V},...]" in list order, no blanks.
std::string clipFingerprintText(std::vector<RenderedPerformanceNote> const& notes);

// 64 lowercase hex characters: the SHA-256 of clipFingerprintText.
std::string clipContentFingerprint(std::vector<RenderedPerformanceNote> const& notes);

}  // namespace tonquill
