/*
 * Runs the ten pop-out opening steps in a fixed order through member pointers, stopping at the
 * first that fails.
 */
#include "tonquill/external/popout_open_transaction.hpp"

#include <array>
#include <utility>

namespace tonquill::host {

namespace {

using Step = bool (ExternalWindowHostApi::*)();

// Each number is what failedStep reports for its step, from 1 for findSurface to 10 for
// verifyGeometry.
constexpr std::array<std::pair<std::uint8_t, Step>, 10> openSteps{{
    {1, &ExternalWindowHostApi::findSurface},
    {2, &ExternalWindowHostApi::measureSource},
    {3, &ExternalWindowHostApi::loadPersistedGeometry},
    {4, &ExternalWindowHostApi::createView},
    {5, &ExternalWindowHostApi::attachView},
    {6, &ExternalWindowHostApi::configureWindow},
    {7, &ExternalWindowHostApi::showView},
    {8, &ExternalWindowHostApi::applyGeometry},
    {9, &ExternalWindowHostApi::syncSurface},
    {10, &ExternalWindowHostApi::verifyGeometry},
}};

}  // namespace

ExternalWindowTransactionResult openExternalWindowTransaction(ExternalWindowHostApi& api) {
    for (auto const& [number, step] : openSteps) {
        bool succeeded = false;
        try {
            // A throw counts as failure, so rollback runs on both paths and no exception leaves
            // this function.
            succeeded = (api.*step)();
        } catch (...) {
            succeeded = false;
        }
        if (!succeeded) {
            api.rollback();
            return {false, number};
        }
    }
    // Zero marks success because the steps are numbered from 1.
    return {true, 0};
}

}  // namespace tonquill::host
