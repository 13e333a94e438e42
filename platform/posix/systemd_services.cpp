/*
 * Asks systemd, over a private D-Bus connection to the system bus, for a service's unit state and
 * maps that state to ServiceState. SystemdServiceState gives a Bus one deadline for the whole
 * exchange. The Bus connects, loads the unit to get its object path, and reads LoadState,
 * ActiveState and FreezerState, each only after the one before it succeeded; the strings then go
 * to ServiceStateOfUnit. Any failure on the way (no bus, no reply before the deadline, no unit)
 * gives kNotInstalled. The Bus owns its connection, which ConnectionCloser closes and releases.
 */
#include "platform/posix/systemd_services.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace quillset::platform::posix {
namespace {

constexpr const char* kSystemd = "org.freedesktop.systemd1";
// Used when DBUS_SYSTEM_BUS_ADDRESS is unset or empty.
constexpr const char* kDefaultSystemBus = "unix:path=/run/dbus/system_bus_socket";

// A private connection has to be closed before its last reference is dropped.
struct ConnectionCloser {
  void operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};
struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Initializes a DBusError on construction and frees it on destruction, so an error filled in by a
// failed call is always released.
class Error {
 public:
  Error() { dbus_error_init(&error_); }
  ~Error() { dbus_error_free(&error_); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  DBusError* get() { return &error_; }

 private:
  DBusError error_;
};

// One exchange with the bus, every call bounded by what is left of the deadline.
class Bus {
 public:
  explicit Bus(std::chrono::steady_clock::time_point deadline) : deadline_(deadline) {}

  // A private connection, authenticated and registered step by step: the library's own
  // registration, and a call made before authentication, wait without a bound.
  bool Connect() {
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    Error error;
    connection_.reset(dbus_connection_open_private(address && *address ? address : kDefaultSystemBus, error.get()));
    if (!connection_) return false;
    // With this off, a dropped connection shows up as a failed call here instead of ending the
    // process.
    dbus_connection_set_exit_on_disconnect(connection_.get(), FALSE);
    // Authentication is driven by hand, and each read_write waits no longer than the time left;
    // the loop gives up when the deadline passes or the peer disconnects.
    while (!dbus_connection_get_is_authenticated(connection_.get())) {
      const int left = MillisecondsLeft();
      if (left <= 0 || !dbus_connection_get_is_connected(connection_.get())) return false;
      dbus_connection_read_write(connection_.get(), left);
    }
    // Hello registers the connection with the bus daemon and returns its unique name, which is
    // then recorded on the connection the way the library's own registration would record it.
    Message hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"));
    Message reply = Call(hello.get());
    const char* name = nullptr;
    if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
      return false;
    return dbus_bus_set_unique_name(connection_.get(), name);
  }

  std::optional<std::string> LoadUnit(const std::string& unit) {
    // The reply carries the unit's object path; a failed call, a timeout or a reply without a path
    // gives nullopt.
    Message call(dbus_message_new_method_call(kSystemd, "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager",
                                              "LoadUnit"));
    const char* name = unit.c_str();
    if (!call || !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) return std::nullopt;
    Message reply = Call(call.get());
    const char* path = nullptr;
    if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID))
      return std::nullopt;
    return std::string(path);
  }

  // A string property of the unit's interface; nullopt when it cannot be read (a manager
  // without a freezer has no FreezerState).
  std::optional<std::string> UnitProperty(const std::string& path, const char* property) {
    // Properties.Get answers with a variant, and only a string inside it is accepted.
    Message call(dbus_message_new_method_call(kSystemd, path.c_str(), DBUS_INTERFACE_PROPERTIES, "Get"));
    const char* interface = "org.freedesktop.systemd1.Unit";
    if (!call || !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                           DBUS_TYPE_INVALID))
      return std::nullopt;
    Message reply = Call(call.get());
    DBusMessageIter variant, value;
    if (!reply || !dbus_message_iter_init(reply.get(), &variant) || dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_VARIANT)
      return std::nullopt;
    dbus_message_iter_recurse(&variant, &value);
    if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_STRING) return std::nullopt;
    const char* text = nullptr;
    dbus_message_iter_get_basic(&value, &text);
    return std::string(text);
  }

 private:
  int MillisecondsLeft() const {
    // Clamped at 0, so once the deadline has passed, Call sends nothing and the authentication
    // loop stops.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<int64_t>(left.count(), 0));
  }

  Message Call(DBusMessage* call) {
    if (!call) return nullptr;
    const int left = MillisecondsLeft();
    if (left <= 0) return nullptr;
    Error error;
    // Blocks at most for the time left; on an error or timeout the reply is null and Error frees
    // the message.
    return Message(dbus_connection_send_with_reply_and_block(connection_.get(), call, left, error.get()));
  }

  std::chrono::steady_clock::time_point deadline_;
  Connection connection_;
};

// "cron" becomes "cron.service" and "cron.service" stays as it is; ".service" alone is not longer
// than the suffix, so it becomes ".service.service".
std::string UnitName(const std::string& service) {
  const std::string suffix = ".service";
  bool has_suffix =
      service.size() > suffix.size() && service.compare(service.size() - suffix.size(), suffix.size(), suffix) == 0;
  return has_suffix ? service : service + suffix;
}

}  // namespace

ServiceState ServiceStateOfUnit(const std::string& load_state, const std::string& active_state,
                                const std::string& freezer_state) {
  // The load state is checked first: a unit that did not load counts as not installed, whatever
  // its active state.
  if (load_state.empty() || load_state == "not-found" || load_state == "error" || load_state == "bad-setting")
    return ServiceState::kNotInstalled;
  if (active_state == "inactive" || active_state == "failed" || active_state == "maintenance")
    return ServiceState::kStopped;
  if (active_state == "activating") return ServiceState::kStartPending;
  if (active_state == "deactivating") return ServiceState::kStopPending;
  // Active states not listed above also count as not installed.
  if (active_state != "active" && active_state != "reloading" && active_state != "refreshing")
    return ServiceState::kNotInstalled;
  // A frozen unit's processes are suspended: the nearest a service comes to being paused.
  if (freezer_state == "frozen") return ServiceState::kPaused;
  // Freezer states matter only for a running unit; an empty or unknown one leaves it kRunning.
  if (freezer_state == "freezing") return ServiceState::kPausePending;
  if (freezer_state == "thawing") return ServiceState::kContinuePending;
  return ServiceState::kRunning;
}

ServiceState SystemdServiceState(const std::string& service, std::chrono::milliseconds timeout) {
  if (service.empty()) return ServiceState::kNotInstalled;
  Bus bus(std::chrono::steady_clock::now() + timeout);
  if (!bus.Connect()) return ServiceState::kNotInstalled;
  std::optional<std::string> path = bus.LoadUnit(UnitName(service));
  if (!path) return ServiceState::kNotInstalled;
  std::optional<std::string> load = bus.UnitProperty(*path, "LoadState");
  // Each property is asked for only if the one before it was read, so a failure spends no more of
  // the deadline; a missing FreezerState still lets the unit count as running.
  std::optional<std::string> active = load ? bus.UnitProperty(*path, "ActiveState") : std::nullopt;
  std::optional<std::string> freezer = active ? bus.UnitProperty(*path, "FreezerState") : std::nullopt;
  if (!load || !active) return ServiceState::kNotInstalled;
  return ServiceStateOfUnit(*load, *active, freezer.value_or(""));
}

}  // namespace quillset::platform::posix
