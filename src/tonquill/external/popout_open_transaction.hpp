// Opening the pop-out window as one transaction of ten host steps with one rollback: the step
// order and the rollback rule, apart from the host calls. Called by the pop-out window.
#pragma once

#include <cstdint>

namespace tonquill::host {

// The ten steps in order, each true on success, and the undo of all of them.
class ExternalWindowHostApi {
public:
    virtual ~ExternalWindowHostApi() = default;
    virtual bool findSurface() = 0;
    virtual bool measureSource() = 0;
    virtual bool loadPersistedGeometry() = 0;
    virtual bool createView() = 0;
    virtual bool attachView() = 0;
    virtual bool configureWindow() = 0;
    virtual bool showView() = 0;
    virtual bool applyGeometry() = 0;
    virtual bool syncSurface() = 0;
    virtual bool verifyGeometry() = 0;
    virtual void rollback() = 0;
};

struct ExternalWindowTransactionResult {
    bool ok = false;
    std::uint8_t failedStep = 0;  // 1-10; 0 on success
};

// Runs the steps in order; the first that fails or throws stops the run, rollback() is called
// and its number returned. The exception is not passed on.
ExternalWindowTransactionResult openExternalWindowTransaction(ExternalWindowHostApi& api);

}  // namespace tonquill::host
