// Registering an object class with the host: the messages an object answers, how an instance
// is built, and the notification message layout. Used by the host object's entry point.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tonquill/platform/atom.hpp"
#include "tonquill/platform/host_object.hpp"

namespace tonquill::host {

class HostServices;

// Every message of a registered object runs on the main thread: a message sent from another
// thread is replayed there later, in sending order.
using MessageHandler = std::function<void(Atoms const& atoms)>;

// The messages of one object, in registration order. The host calls a message by its name with
// the atoms after the selector. A selector without a message of its own goes to "anything",
// whose atoms start with the selector as a symbol. Attached objects' events arrive as "notify"
// with the atoms: name space symbol, message symbol ("free", "attr_modified"), sender object,
// data object (its name() is the changed attribute).
class MessageTable {
public:
    void add(std::string name, MessageHandler handler);
    MessageHandler const* find(std::string const& name) const;
    std::vector<std::string> names() const;
    bool empty() const { return m_entries.empty(); }

private:
    std::vector<std::pair<std::string, MessageHandler>> m_entries;
};

// One built instance of a registered class, owned by its box.
class HostedObject {
public:
    virtual ~HostedObject() = default;
    virtual MessageTable const& messages() const = 0;
    virtual std::string inletDescription() const = 0;   // tooltip of the one inlet
    virtual std::string outletDescription() const = 0;  // tooltip of the one outlet
};

// What an instance is given when it is built: the host and its own box object (the owner for
// outlets, patcher lookups and attachments).
struct ObjectContext {
    HostServices& host;
    HostObject& self;
};

struct ObjectClass {
    std::string name;       // "tonquill"
    std::string nameSpace;  // "box"
    // Builds an instance from the box's arguments; an exception means no box.
    std::function<std::unique_ptr<HostedObject>(ObjectContext& context, Atoms const& arguments)> construct;
};

enum class ClassRegistrationStatus { registered, alreadyRegistered, failed };

struct ClassRegistrationResult {
    ClassRegistrationStatus status = ClassRegistrationStatus::failed;
    std::string error;  // the construction's exception text when it failed
};

}  // namespace tonquill::host
