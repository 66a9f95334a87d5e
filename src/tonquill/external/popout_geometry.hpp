// Size and scale rules of the pop-out window: scales of the source size, the size reported to
// the page, the size a saved scale opens at, and the correction of a user's resize.
#pragma once

#include <cstdint>
#include <optional>

namespace tonquill {

inline constexpr std::int64_t popoutDesignWidth = 834;
inline constexpr std::int64_t popoutDesignHeight = 179;
inline constexpr double popoutMaximumHeightFactor = 2.5;
inline constexpr std::int64_t popoutMaximumWidth = 32767;
inline constexpr double popoutEdgeDistance = 24.0;
inline constexpr double popoutResizePollMs = 16.0;
inline constexpr double popoutGeometrySaveDelayMs = 350.0;

struct WindowSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(WindowSize const&, WindowSize const&) = default;
};

struct WindowScale {
    double widthScale = 1.0;
    double heightScale = 1.0;
};

// Nearest integer, halves away from zero.
std::int64_t roundToInteger(double value);

// size / max(source, 1), kept to four decimals.
double axisScale(std::int64_t size, std::int64_t source);
WindowScale scaleOf(WindowSize size, WindowSize source);

// Both axes differ by less than 0.0001.
bool sameScale(WindowScale a, WindowScale b);

// The window size as the page sees it: scaled to the design size.
WindowSize reportedSize(WindowSize size, WindowSize source);

// The canvas size a window opens at for the measured source size (each side at least 1).
WindowSize openingSize(std::optional<WindowScale> const& scale, WindowSize source);

// The allowed size nearest to a user's drag to `wanted`, for a gesture that began at `start`.
WindowSize correctedResizeSize(WindowSize wanted, WindowSize start, WindowSize source, bool proportional);

}  // namespace tonquill
