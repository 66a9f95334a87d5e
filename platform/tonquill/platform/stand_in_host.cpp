/*
 * Stands in for the music host within one process, on virtual time: a main-thread task queue the
 * caller drains, one real scheduler thread, and clocks, queues, outlets and power registrations
 * whose state sits in shared records guarded by one mutex. Time moves only when the main thread
 * calls advance or advanceWithoutWaiting. These fire due clocks one at a time in order of due
 * time, then arming order, handing scheduler clocks to the scheduler thread and queueing main
 * clocks as main tasks. Cancelling works by counts: each queued run carries the cancelCount it saw
 * when queued, and it is dropped if an unset has raised that count since. Objects are built from
 * registered classes and receive messages by selector, with an "anything" fallback; the destructor
 * deletes them before it stops the scheduler.
 */
#include "tonquill/platform/stand_in_host.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tonquill::host {

namespace {

// Virtual time at which the scheduler task on this thread fired; clocks armed from it count
// from there, as they would inside a real scheduler tick.
thread_local double t_firingTime = -1.0;

}  // namespace

// Shared by the clock handle, the host's clock set and each queued run, so a run still queued
// after the handle is gone finds valid state and drops itself.
struct StandInHost::ClockState {
    ClockThread thread = ClockThread::main;
    std::function<void()> task;
    bool armed = false;
    double due = 0.0;
    std::uint64_t sequence = 0;      // arming order, breaks ties between equal times
    std::uint64_t cancelCount = 0;   // a fired run started before the latest unset is dropped
    int firedRuns = 0;               // fired, not yet started
    // running and runningThread let unset wait for a task in progress, except when unset comes
    // from the task's own thread.
    bool running = false;
    std::thread::id runningThread;
};

// pending folds repeated sets into one posted run; cancelCount lets unset void a run already
// posted.
struct StandInHost::QueueState {
    std::function<void()> task;
    bool pending = false;
    std::uint64_t cancelCount = 0;
};

// live is cleared by the registration's destructor, so a delivery that copied the list earlier
// still skips it.
struct StandInHost::PowerState {
    PowerCallback callback;
    bool live = true;
};

// The handle the host gives out for a box. It owns the built instance, and its address is the key
// of m_objects.
struct StandInHost::Object final : HostObject {
    std::string classNameText;
    std::unique_ptr<HostedObject> instance;
    std::string className() const override { return classNameText; }
};

class StandInClock final : public HostClock {
public:
    StandInClock(StandInHost& host, std::shared_ptr<StandInHost::ClockState> state)
        : m_host(host), m_state(std::move(state)) {}

    // Unset first, so that no fired run can start and a running task has returned; then the clock
    // set drops the state, so advanceTo stops considering it.
    ~StandInClock() override {
        unset();
        std::lock_guard lock(m_host.m_mutex);
        m_host.m_clocks.erase(m_state);
    }

    void delay(double milliseconds) override {
        std::lock_guard lock(m_host.m_mutex);
        m_state->armed = true;
        // Counts from clockNow, which is the firing time inside a scheduler task: a task fired at
        // 100 that re-arms for 10 is due at 110, wherever m_now stands. A negative delay counts as
        // 0.
        m_state->due = m_host.clockNow() + std::max(milliseconds, 0.0);
        // Each arming takes a new sequence, so a re-armed clock sorts after clocks armed earlier
        // for the same time.
        m_state->sequence = ++m_host.m_clockSequence;
    }

    void unset() override {
        std::unique_lock lock(m_host.m_mutex);
        m_state->armed = false;
        // Clearing firedRuns and raising cancelCount drops both queued scheduler runs and main
        // runs already posted.
        m_state->firedRuns = 0;
        ++m_state->cancelCount;
        // The owner may free what the task touches as soon as this returns.
        m_host.m_schedulerIdle.wait(lock, [&] {
            // A task that unsets its own clock returns at once instead of waiting on itself.
            return !m_state->running || m_state->runningThread == std::this_thread::get_id();
        });
    }

    bool armed() const override {
        std::lock_guard lock(m_host.m_mutex);
        // A run that has fired but not yet started still counts as armed.
        return m_state->armed || m_state->firedRuns > 0;
    }

private:
    StandInHost& m_host;
    std::shared_ptr<StandInHost::ClockState> m_state;
};

class StandInQueue final : public HostQueue {
public:
    StandInQueue(StandInHost& host, std::shared_ptr<StandInHost::QueueState> state)
        : m_host(host), m_state(std::move(state)) {}

    // Destroying the queue unsets it, so a run it has posted finds the raised count and does
    // nothing.
    ~StandInQueue() override { unset(); }

    void set() override {
        std::lock_guard lock(m_host.m_mutex);
        // A set while a run is pending is a no-op, so several sets give one run.
        if (m_state->pending) {
            return;
        }
        m_state->pending = true;
        // The posted run checks the count captured here. Set, unset, set posts two runs: the first
        // sees the count changed and returns, and only the second runs the task.
        m_host.postMain([host = &m_host, state = m_state, cancelCount = m_state->cancelCount] {
            {
                std::lock_guard inner(host->m_mutex);
                if (!state->pending || state->cancelCount != cancelCount) {
                    return;
                }
                // pending is cleared before the task runs, so a set from inside the task posts
                // another run.
                state->pending = false;
            }
            // Runs without the mutex, so the task may call set or other host methods that lock it.
            state->task();
        });
    }

    void unset() override {
        std::lock_guard lock(m_host.m_mutex);
        m_state->pending = false;
        ++m_state->cancelCount;
    }

private:
    StandInHost& m_host;
    std::shared_ptr<StandInHost::QueueState> m_state;
};

class StandInOutlet final : public Outlet {
public:
    StandInOutlet(StandInHost& host, HostObject& owner) : m_host(host), m_owner(owner) {}

    void send(std::string const& selector, Atoms const& atoms) override {
        // Taken before locking and kept with each message, so callers can check which thread sent
        // it.
        bool const onMain = m_host.isMainThread();
        std::lock_guard lock(m_host.m_mutex);
        // While refusals remain, a matching selector throws instead of being recorded, and each
        // refusal uses up one.
        if (m_host.m_refusalsLeft > 0 && selector == m_host.m_refusedSelector) {
            --m_host.m_refusalsLeft;
            throw std::runtime_error("stand-in host refused the message");
        }
        m_host.m_outletMessages.push_back({&m_owner, selector, atoms, onMain});
    }

private:
    StandInHost& m_host;
    HostObject& m_owner;
};

class StandInPowerRegistration final : public PowerRegistration {
public:
    StandInPowerRegistration(StandInHost& host, std::shared_ptr<StandInHost::PowerState> state)
        : m_host(host), m_state(std::move(state)) {}

    ~StandInPowerRegistration() override {
        std::lock_guard lock(m_host.m_mutex);
        // Marked dead before leaving the list, so a delivery already working from its own copy of
        // the list skips it.
        m_state->live = false;
        std::erase(m_host.m_powerRegistrations, m_state);
    }

    void allowPowerChange(std::intptr_t argument) override {
        std::lock_guard lock(m_host.m_mutex);
        m_host.m_allowedPowerChanges.push_back(argument);
    }

private:
    StandInHost& m_host;
    std::shared_ptr<StandInHost::PowerState> m_state;
};

// The patcher world delivers its notifications through send as "notify" messages: at once on the
// main thread, deferred from other threads.
StandInHost::StandInHost()
    : m_mainThread(std::this_thread::get_id()),
      m_patchers([this](HostObject& client, Atoms const& atoms) { send(client, "notify", atoms); }),
      m_scheduler([this] { schedulerLoop(); }) {}

StandInHost::~StandInHost() {
    // Objects first: their clocks may still wait for a scheduler task.
    for (;;) {
        HostObject* handle = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (m_objects.empty()) {
                break;
            }
            handle = const_cast<HostObject*>(m_objects.begin()->first);
        }
        deleteObject(handle);
    }
    {
        std::lock_guard lock(m_mutex);
        // The flag wakes the scheduler even when its queue is empty; scheduler runs still queued
        // are then dropped unrun.
        m_stopping = true;
    }
    m_schedulerWake.notify_all();
    m_scheduler.join();
}

ClassRegistrationResult StandInHost::registerObjectClass(ObjectClass objectClass) {
    // Checked before anything is built, so registering the same name again builds no instance.
    if (m_classes.count(objectClass.name) != 0) {
        return {ClassRegistrationStatus::alreadyRegistered, {}};
    }
    // One complete instance tells the messages; it is destroyed again at once.
    Object transient;
    // This box is neither placed in the patcher world nor listed in m_objects, so messages sent to
    // it find no object and are dropped.
    transient.classNameText = objectClass.name;
    std::vector<std::string> messages;
    try {
        ObjectContext context{*this, transient};
        auto instance = objectClass.construct(context, {});
        // A null instance counts as a failure with its own text.
        if (!instance) {
            return {ClassRegistrationStatus::failed, "construction gave no instance"};
        }
        messages = instance->messages().names();
    } catch (std::exception const& error) {
        return {ClassRegistrationStatus::failed, error.what()};
    }
    // Kept by class name for registeredMessages; the class itself is kept for createObject.
    m_classMessages[objectClass.name] = std::move(messages);
    m_classes.emplace(objectClass.name, std::move(objectClass));
    return {ClassRegistrationStatus::registered, {}};
}

bool StandInHost::isMainThread() const { return std::this_thread::get_id() == m_mainThread; }

void StandInHost::defer(std::function<void()> task) {
    // The task runs only when the main thread drains the queue, after tasks posted earlier.
    std::lock_guard lock(m_mutex);
    postMain(std::move(task));
}

// Appends without locking; callers hold m_mutex, as defer, StandInQueue::set and advanceTo do.
void StandInHost::postMain(std::function<void()> task) { m_mainTasks.push_back(std::move(task)); }

// On the scheduler thread while a task runs, this is that clock's firing time; otherwise it is
// m_now.
double StandInHost::clockNow() const { return t_firingTime >= 0.0 ? t_firingTime : m_now; }

std::unique_ptr<Outlet> StandInHost::makeOutlet(HostObject& owner, std::string) {
    return std::make_unique<StandInOutlet>(*this, owner);
}

std::unique_ptr<HostClock> StandInHost::makeClock(ClockThread thread, std::function<void()> task) {
    auto state = std::make_shared<ClockState>();
    state->thread = thread;
    state->task = std::move(task);
    std::lock_guard lock(m_mutex);
    m_clocks.insert(state);
    return std::make_unique<StandInClock>(*this, std::move(state));
}

std::unique_ptr<HostQueue> StandInHost::makeQueue(std::function<void()> task) {
    auto state = std::make_shared<QueueState>();
    state->task = std::move(task);
    // The host keeps no list of queues; all their state lives in the shared QueueState.
    return std::make_unique<StandInQueue>(*this, std::move(state));
}

std::unique_ptr<PowerRegistration> StandInHost::registerForSystemPower(PowerCallback callback) {
    // With m_powerFails set, registration gives null, as a failing host would.
    if (m_powerFails) {
        return nullptr;
    }
    auto state = std::make_shared<PowerState>();
    state->callback = std::move(callback);
    std::lock_guard lock(m_mutex);
    m_powerRegistrations.push_back(state);
    return std::make_unique<StandInPowerRegistration>(*this, std::move(state));
}

bool StandInHost::leftMouseButtonDown() const {
    std::lock_guard lock(m_mutex);
    return m_mouseDown;
}

ScreenPoint StandInHost::mousePositionGlobal() const {
    std::lock_guard lock(m_mutex);
    return m_mousePosition;
}

std::string StandInHost::codeFilePath() const {
    std::lock_guard lock(m_mutex);
    return m_codeFilePath;
}

double StandInHost::now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

void StandInHost::advance(double milliseconds) {
    double target;
    {
        std::lock_guard lock(m_mutex);
        // A negative amount counts as 0, so advance(-5) only runs the work due at the current
        // time.
        target = m_now + std::max(milliseconds, 0.0);
    }
    advanceTo(target, true);
}

void StandInHost::advanceWithoutWaiting(double milliseconds) {
    double target;
    {
        std::lock_guard lock(m_mutex);
        target = m_now + std::max(milliseconds, 0.0);
    }
    advanceTo(target, false);
}

void StandInHost::advanceTo(double target, bool wait) {
    // Time moves only on the main thread; called from any other thread this throws.
    if (!isMainThread()) {
        throw std::logic_error("the stand-in host's time moves only on its main thread");
    }
    for (;;) {
        // Main tasks left by earlier fires run before the next clock is chosen.
        runMainQueue();
        std::shared_ptr<ClockState> next;
        {
            std::lock_guard lock(m_mutex);
            // Picks the earliest armed clock due no later than target, with the lower sequence
            // winning a tie. With A due 20 at sequence 5, B due 20 at sequence 3 and C due 10 at
            // sequence 9, C fires first, then B, then A.
            for (auto const& clock : m_clocks) {
                if (clock->armed && clock->due <= target &&
                    (!next || clock->due < next->due || (clock->due == next->due && clock->sequence < next->sequence))) {
                    next = clock;
                }
            }
            if (next) {
                // Time never moves back: a clock already overdue, armed from a scheduler task's
                // earlier firing time, fires at the current m_now.
                m_now = std::max(m_now, next->due);
                // The clock is disarmed and counts one run that has fired but not started; an
                // unset before that run starts drops it.
                next->armed = false;
                ++next->firedRuns;
                if (next->thread == ClockThread::scheduler) {
                    m_schedulerTasks.emplace_back(next, next->cancelCount);
                    m_schedulerWake.notify_one();
                } else {
                    // A main clock's run becomes a main task that checks the captured count and
                    // firedRuns; the runMainQueue at the top of the next round runs it.
                    postMain([this, next, cancelCount = next->cancelCount] {
                        {
                            std::lock_guard inner(m_mutex);
                            if (next->cancelCount != cancelCount || next->firedRuns == 0) {
                                return;
                            }
                            --next->firedRuns;
                            // Set under the lock, so an unset from another thread waits until the
                            // task has returned.
                            next->running = true;
                            next->runningThread = std::this_thread::get_id();
                        }
                        next->task();
                        std::lock_guard inner(m_mutex);
                        next->running = false;
                        // Wakes unset calls waiting on this task.
                        m_schedulerIdle.notify_all();
                    });
                }
                // After each fire the loop runs the main queue again and chooses anew, so a main
                // task that re-arms its clock within target fires again in this same advance.
                continue;
            }
            // With no clock left due, time reaches target.
            m_now = std::max(m_now, target);
        }
        // Without waiting, scheduler runs may still be queued or running when this returns.
        if (!wait) {
            return;
        }
        waitForScheduler();
        std::lock_guard lock(m_mutex);
        // Goes round again if scheduler tasks posted main work or armed a clock due by target.
        // Advancing 100 from 0 with a scheduler clock due at 50 that re-arms for 30 fires it at 50
        // and 80, then stops: the next due time, 110, is past the target.
        bool const more = !m_mainTasks.empty() || std::any_of(m_clocks.begin(), m_clocks.end(), [&](auto const& clock) {
            return clock->armed && clock->due <= target;
        });
        if (!more) {
            return;
        }
    }
}

bool StandInHost::runOneMainTask() {
    std::function<void()> task;
    {
        std::lock_guard lock(m_mutex);
        if (m_mainTasks.empty()) {
            return false;
        }
        // Taken out under the lock and run unlocked, so a task may post more tasks; runMainQueue
        // keeps going until none are left, these included.
        task = std::move(m_mainTasks.front());
        m_mainTasks.pop_front();
    }
    task();
    return true;
}

void StandInHost::runMainQueue() {
    while (runOneMainTask()) {
    }
}

void StandInHost::waitForScheduler() {
    std::unique_lock lock(m_mutex);
    // Returns once the scheduler's queue is empty and no task of it is running.
    m_schedulerIdle.wait(lock, [&] { return m_schedulerTasks.empty() && !m_schedulerBusy; });
}

void StandInHost::runOnScheduler(std::function<void()> task) {
    // A one-off state outside m_clocks, queued with one fired run, so no unset can reach it and
    // advanceTo never considers it.
    auto state = std::make_shared<ClockState>();
    state->thread = ClockThread::scheduler;
    state->task = std::move(task);
    {
        std::lock_guard lock(m_mutex);
        ++state->firedRuns;
        m_schedulerTasks.emplace_back(state, state->cancelCount);
        m_schedulerWake.notify_one();
    }
    // Returns after the task has run; called from the scheduler thread itself it would wait on its
    // own busy flag.
    waitForScheduler();
}

void StandInHost::schedulerLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Sleeps until there is a task or a stop; a stop wins over queued tasks.
        m_schedulerWake.wait(lock, [&] { return m_stopping || !m_schedulerTasks.empty(); });
        if (m_stopping) {
            return;
        }
        auto [clock, cancelCount] = std::move(m_schedulerTasks.front());
        m_schedulerTasks.pop_front();
        // A cancelled entry, or one whose run was already cleared, is dropped; the notify lets
        // waitForScheduler see a queue that may now be empty.
        if (clock->cancelCount != cancelCount || clock->firedRuns == 0) {
            m_schedulerIdle.notify_all();
            continue;
        }
        --clock->firedRuns;
        clock->running = true;
        clock->runningThread = std::this_thread::get_id();
        m_schedulerBusy = true;
        // The clock's due time becomes this thread's clock time while the task runs, so a delay()
        // inside the task counts from it.
        double const firedAt = clock->due;
        // The task runs unlocked so it can call clocks, queues and host methods that take the
        // mutex.
        lock.unlock();
        t_firingTime = firedAt;
        clock->task();
        t_firingTime = -1.0;
        lock.lock();
        clock->running = false;
        m_schedulerBusy = false;
        // Wakes both unset and waitForScheduler, which wait on the same condition variable.
        m_schedulerIdle.notify_all();
    }
}

bool StandInHost::isRegistered(std::string const& className) const { return m_classes.count(className) != 0; }

std::vector<std::string> StandInHost::registeredMessages(std::string const& className) const {
    auto const found = m_classMessages.find(className);
    return found == m_classMessages.end() ? std::vector<std::string>{} : found->second;
}

HostObject* StandInHost::createObject(std::string const& className, Atoms const& arguments) {
    auto const found = m_classes.find(className);
    if (found == m_classes.end()) {
        // An unknown class gives null and records its text, as a failed construction does.
        m_objectErrors.push_back(className + ": no such object");
        return nullptr;
    }
    auto object = std::make_unique<Object>();
    object->classNameText = className;
    // Placed in the patcher world before construction, so the instance can reach its patcher while
    // being built; removed again if construction throws.
    m_patchers.place(*object);
    try {
        ObjectContext context{*this, *object};
        object->instance = found->second.construct(context, arguments);
    } catch (std::exception const& error) {
        m_patchers.remove(*object);
        m_objectErrors.push_back(error.what());
        return nullptr;
    }
    HostObject* const handle = object.get();
    std::lock_guard lock(m_mutex);
    // Listed only after construction succeeds: messages dispatched during construction are
    // dropped, while ones deferred from it reach the object later.
    m_objects.emplace(handle, std::move(object));
    return handle;
}

void StandInHost::deleteObject(HostObject* handle) {
    std::unique_ptr<Object> object;
    {
        std::lock_guard lock(m_mutex);
        auto const found = m_objects.find(handle);
        if (found == m_objects.end()) {
            return;
        }
        // Leaves m_objects under the lock, before the instance is destroyed, so later dispatches
        // to it are dropped; an unknown or already deleted handle does nothing.
        object = std::move(found->second);
        m_objects.erase(found);
    }
    // The instance is destroyed before the box leaves the patcher world, so its destructor can
    // still reach the patcher world.
    object->instance.reset();
    m_patchers.remove(*object);
}

void StandInHost::send(HostObject& object, std::string const& selector, Atoms const& atoms) {
    // On the main thread the message is dispatched at once, re-entrantly; from other threads it is
    // deferred, and the deferred run looks the object up again.
    if (isMainThread()) {
        dispatch(object, selector, atoms);
        return;
    }
    defer([this, handle = &object, selector, atoms] { dispatch(*handle, selector, atoms); });
}

void StandInHost::dispatch(HostObject& handle, std::string const& selector, Atoms const& atoms) {
    HostedObject* instance = nullptr;
    {
        std::lock_guard lock(m_mutex);
        auto const found = m_objects.find(&handle);
        if (found == m_objects.end() || !found->second->instance) {
            return;  // deleted while the message waited
        }
        instance = found->second->instance.get();
    }
    // A handler for the exact selector comes first. Otherwise "anything" gets the selector put in
    // front as a symbol, so "foo" with 1 2 arrives as foo 1 2. With neither, the message is
    // dropped.
    if (auto const* handler = instance->messages().find(selector)) {
        (*handler)(atoms);
        return;
    }
    if (auto const* anything = instance->messages().find("anything")) {
        Atoms withSelector;
        withSelector.reserve(atoms.size() + 1);
        withSelector.push_back(Atom::symbol(selector));
        withSelector.insert(withSelector.end(), atoms.begin(), atoms.end());
        (*anything)(withSelector);
    }
}

HostedObject* StandInHost::instanceOf(HostObject const& object) const {
    std::lock_guard lock(m_mutex);
    auto const found = m_objects.find(&object);
    return found == m_objects.end() ? nullptr : found->second->instance.get();
}

std::vector<std::string> StandInHost::objectErrors() const { return m_objectErrors; }

std::vector<OutletMessage> StandInHost::outletMessages() const {
    std::lock_guard lock(m_mutex);
    return m_outletMessages;
}

// Replaces any earlier setting; a count of 0 ends refusing.
void StandInHost::refuseOutletMessages(std::string selector, std::size_t count) {
    std::lock_guard lock(m_mutex);
    m_refusedSelector = std::move(selector);
    m_refusalsLeft = count;
}

void StandInHost::clearOutletMessages() {
    std::lock_guard lock(m_mutex);
    m_outletMessages.clear();
}

void StandInHost::deliverPowerMessage(std::uint32_t messageType, std::intptr_t argument) {
    // Works from a copy of the list and checks each registration's live flag just before calling
    // it unlocked, so a callback that destroys a registration neither breaks the loop nor lets a
    // dead one be called.
    std::vector<std::shared_ptr<PowerState>> live;
    {
        std::lock_guard lock(m_mutex);
        live = m_powerRegistrations;
    }
    for (auto const& registration : live) {
        bool stillLive;
        {
            std::lock_guard lock(m_mutex);
            stillLive = registration->live;
        }
        if (stillLive) {
            registration->callback(messageType, argument);
        }
    }
}

std::size_t StandInHost::livePowerRegistrations() const {
    std::lock_guard lock(m_mutex);
    // Counts the registrations not yet destroyed.
    return m_powerRegistrations.size();
}

std::vector<std::intptr_t> StandInHost::allowedPowerChanges() const {
    std::lock_guard lock(m_mutex);
    // The arguments given to allowPowerChange, in call order.
    return m_allowedPowerChanges;
}

void StandInHost::setMouse(bool leftButtonDown, ScreenPoint position) {
    std::lock_guard lock(m_mutex);
    m_mouseDown = leftButtonDown;
    m_mousePosition = position;
}

void StandInHost::setCodeFilePath(std::string path) {
    std::lock_guard lock(m_mutex);
    m_codeFilePath = std::move(path);
}

}  // namespace tonquill::host
