/*
 * Computes pop-out window sizes from the measured source size. Height stays between the source
 * height and 2.5 times it. Width stays at least the source's proportion of that height and at most
 * the width cap. Source sizes are raised to at least 1 before any division.
 */
#include "tonquill/external/popout_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace tonquill {

namespace {

// A height within 1x to 2.5x of the source height.
std::int64_t clampHeight(std::int64_t height, std::int64_t sourceHeight) {
    // The factor times the source, floored, but never below the source itself; e.g. source height
    // 179 gives floor(447.5) = 447.
    auto const maximum = std::max(static_cast<std::int64_t>(std::floor(popoutMaximumHeightFactor * sourceHeight)), sourceHeight);
    if (height < sourceHeight) {
        return sourceHeight;
    }
    return height > maximum ? maximum : height;
}

// At least the width that belongs to the height at the source's proportions, else capped.
std::int64_t clampWidth(std::int64_t width, std::int64_t height, WindowSize source) {
    // Rounds up so the window is never narrower than the source ratio. A width below this minimum
    // returns the minimum even when it exceeds popoutMaximumWidth; the cap only trims widths at or
    // above the minimum.
    auto const minimum = static_cast<std::int64_t>(
        std::ceil(static_cast<double>(source.width) * static_cast<double>(height) / static_cast<double>(source.height)));
    if (width < minimum) {
        return minimum;
    }
    return width > popoutMaximumWidth ? popoutMaximumWidth : width;
}

WindowSize atLeastOne(WindowSize size) { return {std::max<std::int64_t>(size.width, 1), std::max<std::int64_t>(size.height, 1)}; }

}  // namespace

std::int64_t roundToInteger(double value) { return static_cast<std::int64_t>(std::round(value)); }

double axisScale(std::int64_t size, std::int64_t source) {
    double const ratio = static_cast<double>(size) / static_cast<double>(std::max<std::int64_t>(source, 1));
    // Rounds to four decimals; e.g. 1000 over 834 is 1.19904..., kept as 1.199.
    return std::round(ratio * 10000.0) / 10000.0;
}

WindowScale scaleOf(WindowSize size, WindowSize source) {
    return {axisScale(size.width, source.width), axisScale(size.height, source.height)};
}

bool sameScale(WindowScale a, WindowScale b) {
    // Scales are kept to four decimals: one step of 0.0001 is a change, although in binary
    // floating point 1.0001 - 1.0 comes out a little below 0.0001.
    constexpr double step = 0.0001 - 1e-9;
    return std::abs(a.widthScale - b.widthScale) < step && std::abs(a.heightScale - b.heightScale) < step;
}

WindowSize reportedSize(WindowSize size, WindowSize source) {
    source = atLeastOne(source);
    // Maps the window to design units; e.g. a 1000x300 window over a 500x150 source reports
    // 1000*834/500 = 1668 by 300*179/150 = 358.
    return {roundToInteger(static_cast<double>(size.width) * popoutDesignWidth / static_cast<double>(source.width)),
            roundToInteger(static_cast<double>(size.height) * popoutDesignHeight / static_cast<double>(source.height))};
}

WindowSize openingSize(std::optional<WindowScale> const& scale, WindowSize source) {
    source = atLeastOne(source);
    if (!scale) {
        return source;
    }
    // Height is found first because the minimum width depends on it; e.g. scale 1.0x2.0 over
    // 834x179 gives height 358, then width 834 is raised to ceil(834*358/179) = 1668.
    auto const height = clampHeight(roundToInteger(scale->heightScale * static_cast<double>(source.height)), source.height);
    auto const width = clampWidth(roundToInteger(scale->widthScale * static_cast<double>(source.width)), height, source);
    return {width, height};
}

WindowSize correctedResizeSize(WindowSize wanted, WindowSize start, WindowSize source, bool proportional) {
    source = atLeastOne(source);
    WindowSize const base = atLeastOne(start);
    double const sourceWidth = static_cast<double>(source.width);
    double const sourceHeight = static_cast<double>(source.height);
    double const startWidth = static_cast<double>(base.width);
    double const startHeight = static_cast<double>(base.height);
    double widthCandidate;
    std::int64_t height;
    // The wanted height becomes a factor of the start size, clamped between the source size and
    // the caps; e.g. start and source 834x179 and wanted height 537 give ratio 3.0, cut to 2.5.
    // The width is 2085, and round(447.5) = 448 clamps to 447.
    if (proportional) {
        double ratio = static_cast<double>(wanted.height) / startHeight;
        double const lower = std::max(sourceWidth / startWidth, sourceHeight / startHeight);
        double const upper = std::min(popoutMaximumHeightFactor * sourceHeight / startHeight,
                                      static_cast<double>(popoutMaximumWidth) / startWidth);
        if (ratio < lower) {
            ratio = lower;
        } else if (ratio > upper) {
            ratio = upper;
        }
        widthCandidate = ratio * startWidth;
        height = clampHeight(roundToInteger(ratio * startHeight), source.height);
    } else {
        widthCandidate = static_cast<double>(wanted.width);
        height = clampHeight(start.height, source.height);
    }
    return {clampWidth(roundToInteger(widthCandidate), height, source), height};
}

}  // namespace tonquill
