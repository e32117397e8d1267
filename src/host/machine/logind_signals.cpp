/*
 * Turns D-Bus signals into the LogindEvent lists the follower reads, calling sd-bus through the
 * function table that systemd_library() gives. Two match callbacks run while sd_bus_process
 * dispatches a message: one keeps the owner of logind's name current, the other compares each
 * Lock's sender with that owner, and both append to one queue. next() and until_quiet() pump the
 * bus and hand that queue over whole, while seat_of() makes a blocking call of its own. Signals
 * are dispatched in the order they came, so a Lock is judged by the owner known at that point in
 * the stream.
 */
#include "host/machine/logind_signals.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/machine/logind_bus_names.h"
#include "host/process/systemd_library.h"

namespace sentrik::host {

namespace {

using bus_names::kBusDriver;
using bus_names::kBusDriverPath;
using bus_names::kLogind;
using bus_names::kSessionInterface;
using bus_names::kSessionPaths;

// Tells an absent logind from a failed call in ask_owner, which words the two differently.
constexpr const char* kNoOwner = "org.freedesktop.DBus.Error.NameHasNoOwner";

// Every session's Lock, whoever sends it: the sender is checked here, since
// a signal sent to this connection by name reaches it past any rule.
std::string lock_rule() {
  // path_namespace takes in the objects below the prefix, so sessions that begin later need no
  // rule of their own.
  return std::string("type='signal',interface='") + kSessionInterface + "',member='Lock',path_namespace='" +
         kSessionPaths + "'";
}
std::string owner_rule() {
  // arg0 is the name that changed hands: the bus then doesn't wake the follower for every other
  // client that comes or goes.
  return std::string("type='signal',sender='") + kBusDriver + "',path='" + kBusDriverPath + "',interface='" +
         kBusDriver + "',member='NameOwnerChanged',arg0='" + kLogind + "'";
}
// A flood of signals still ends each wait, so that a Lock among them is
// followed and the queue does not grow without end.
constexpr size_t kMostEventsAtOnce = 64;

// sd-bus returns errors as negative errno values, and strerror wants them positive: -EINTR is
// looked up as EINTR.
std::string why_not(int negative_errno) { return std::strerror(-negative_errno); }

std::string why_not(const sd_bus_error& error, int negative_errno) {
  return error.message != nullptr ? std::string(error.message) : why_not(negative_errno);
}

}  // namespace

// The callbacks hold this object's address as their user data, so it must neither be copied nor
// move. Living behind a unique_ptr, it stays put when the LogindSignals around it is moved.
struct LogindSignals::Bus {
  const SystemdLibrary* sd;
  sd_bus* bus = nullptr;
  sd_bus_slot* owner_match = nullptr;
  sd_bus_slot* lock_match = nullptr;
  std::string owner;  // logind's unique name, as the bus last told it
  std::vector<LogindEvent> heard;

  explicit Bus(const SystemdLibrary* library) : sd(library) {}
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;
  // Also runs when connect() gives up halfway, with some pointers still null, which the unref
  // calls accept. The slots go before the connection they belong to.
  ~Bus() {
    sd->sd_bus_slot_unref(lock_match);
    sd->sd_bus_slot_unref(owner_match);
    sd->sd_bus_flush_close_unref(bus);
  }

  static int on_owner_changed(sd_bus_message* message, void* self, sd_bus_error*) {
    static_cast<Bus*>(self)->owner_changed(message);
    return 0;
  }
  static int on_lock(sd_bus_message* message, void* self, sd_bus_error*) {
    static_cast<Bus*>(self)->lock(message);
    return 0;
  }

  // Only the bus itself says who owns a name; it alone sends as kBusDriver.
  void owner_changed(sd_bus_message* message) {
    const char* sender = sd->sd_bus_message_get_sender(message);
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
    if (sender == nullptr || std::strcmp(sender, kBusDriver) != 0) return;
    if (sd->sd_bus_message_read(message, "sss", &name, &old_owner, &new_owner) < 0) return;
    if (std::strcmp(name, kLogind) != 0) return;
    // The bus gives an empty new owner when the name is released, so "" stands for no owner here
    // too. The strings read belong to the message, hence the copy. A handover straight from
    // ":1.42" to ":1.57" is one kLogindBack, with no kLogindGone before it.
    owner = new_owner;
    heard.push_back(owner.empty() ? LogindEvent{LogindEvent::Kind::kLogindGone, "", ""}
                                  : LogindEvent{LogindEvent::Kind::kLogindBack, "", owner});
  }

  void lock(sd_bus_message* message) {
    const char* sender = sd->sd_bus_message_get_sender(message);
    const char* path = sd->sd_bus_message_get_path(message);
    char* session = nullptr;
    // Decoding undoes the escaping of object paths: ".../session/_32" gives "2". It returns 0 for
    // a path outside the prefix; on success the string is the caller's to free.
    if (path == nullptr || sd->sd_bus_path_decode(path, kSessionPaths, &session) <= 0) return;
    const std::string id = session;
    std::free(session);
    const std::string from = sender != nullptr ? sender : "";
    // Without the test for an empty owner, a message with no sender would match "" while logind is
    // gone and pass for logind's.
    const bool by_logind = !owner.empty() && from == owner;
    heard.push_back({by_logind ? LogindEvent::Kind::kLock : LogindEvent::Kind::kNotFromLogind, id, from});
  }

  // The owner of logind's name now, asked once the rule that follows its
  // changes is in place, so that no change falls between.
  Result<void> ask_owner() {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int asked = sd->sd_bus_call_method(bus, kBusDriver, kBusDriverPath, kBusDriver, "GetNameOwner", &error,
                                         &reply, "s", kLogind);
    Result<void> result;
    if (asked < 0) {
      result = sd->sd_bus_error_has_name(&error, kNoOwner)
                   ? failure(std::string("logind (") + kLogind + ") is not on the system bus")
                   : failure("cannot ask the system bus who runs logind: " + why_not(error, asked));
    } else {
      const char* name = nullptr;
      const int read = sd->sd_bus_message_read(reply, "s", &name);
      if (read < 0) result = failure("the system bus's answer on logind is unreadable: " + why_not(read));
      else owner = name;
    }
    // `name` points into the reply, so it is copied to `owner` before this lets the reply go.
    sd->sd_bus_message_unref(reply);
    sd->sd_bus_error_free(&error);
    return result;
  }
};

LogindSignals::LogindSignals(std::unique_ptr<Bus> bus) : bus_(std::move(bus)) {}
LogindSignals::LogindSignals(LogindSignals&& other) noexcept = default;
LogindSignals::~LogindSignals() = default;

Result<LogindSignals> LogindSignals::connect() {
  const Result<const SystemdLibrary*> library = systemd_library();
  if (!library) return library.error();
  auto bus = std::make_unique<Bus>(*library);
  if (const int opened = bus->sd->sd_bus_open_system(&bus->bus); opened < 0) {
    bus->bus = nullptr;
    return failure("cannot connect to the system bus: " + why_not(opened));
  }
  const int owner_added =
      bus->sd->sd_bus_add_match(bus->bus, &bus->owner_match, owner_rule().c_str(), Bus::on_owner_changed, bus.get());
  if (owner_added < 0) {
    return failure("cannot follow logind on the system bus: " + why_not(owner_added));
  }
  // A change that arrives during this call stays queued until next() dispatches it, so it may be
  // reported although the answer already reflects it.
  if (const Result<void> asked = bus->ask_owner(); !asked) return asked.error();
  const int lock_added = bus->sd->sd_bus_add_match(bus->bus, &bus->lock_match, lock_rule().c_str(), Bus::on_lock, bus.get());
  if (lock_added < 0) {
    return failure("cannot listen for logind's Lock on the system bus: " + why_not(lock_added));
  }
  return LogindSignals(std::move(bus));
}

const std::string& LogindSignals::logind() const { return bus_->owner; }

Result<std::vector<LogindEvent>> LogindSignals::next(std::optional<std::chrono::milliseconds> at_most) {
  using Clock = std::chrono::steady_clock;
  // With no `at_most` this value goes unused, as the wait below is then unlimited.
  const Clock::time_point until = Clock::now() + at_most.value_or(std::chrono::milliseconds(0));
  for (;;) {
    const int processed = bus_->sd->sd_bus_process(bus_->bus, nullptr);
    if (processed < 0) return failure("lost the system bus: " + why_not(processed));
    // sd_bus_process handles at most one message a call and returns 0 when none is left, so the
    // list is handed over once the backlog is drained, or at 64 events if it is not.
    if (!bus_->heard.empty() && (processed == 0 || bus_->heard.size() >= kMostEventsAtOnce)) {
      return std::exchange(bus_->heard, {});
    }
    if (processed > 0) continue;
    uint64_t wait_us = UINT64_MAX;
    if (at_most) {
      // Worked out afresh on each pass, so wakeups that bring no event don't extend the limit: of
      // 5000 ms with 3000 gone, 2000000 us are left.
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now()).count();
      if (left <= 0) return std::vector<LogindEvent>();
      wait_us = static_cast<uint64_t>(left);
    }
    const int waited = bus_->sd->sd_bus_wait(bus_->bus, wait_us);
    if (waited < 0 && waited != -EINTR) return failure("lost the system bus: " + why_not(waited));
  }
}

Result<std::vector<LogindEvent>> LogindSignals::until_quiet(std::chrono::milliseconds quiet) {
  const uint64_t quiet_us = static_cast<uint64_t>(std::chrono::microseconds(quiet).count());
  for (;;) {
    const int processed = bus_->sd->sd_bus_process(bus_->bus, nullptr);
    if (processed < 0) return failure("lost the system bus: " + why_not(processed));
    if (bus_->heard.size() >= kMostEventsAtOnce) return std::exchange(bus_->heard, {});
    if (processed > 0) continue;
    // Each wait starts with the full `quiet`, so any bus traffic, not just a Lock, restarts the
    // count; 0 means it ran out undisturbed.
    const int waited = bus_->sd->sd_bus_wait(bus_->bus, quiet_us);
    if (waited == 0) return std::exchange(bus_->heard, {});
    if (waited < 0 && waited != -EINTR) return failure("lost the system bus: " + why_not(waited));
  }
}

Result<std::string> LogindSignals::seat_of(const std::string& session) {
  char* path = nullptr;
  if (const int encoded = bus_->sd->sd_bus_path_encode(kSessionPaths, session.c_str(), &path); encoded < 0) {
    return failure(why_not(encoded));
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // Blocks until logind answers or the call fails. Signals that come meanwhile are queued for the
  // next next() or until_quiet(), not lost.
  const int got = bus_->sd->sd_bus_get_property(bus_->bus, kLogind, path, kSessionInterface, "Seat", &error, &reply, "(so)");
  std::free(path);
  const char* seat = nullptr;
  const char* seat_path = nullptr;
  // Takes over the call's error when there was no reply, so `read` < 0 covers both failures below
  // and `seat` is used only after a good read.
  const int read = got < 0 ? got : bus_->sd->sd_bus_message_read(reply, "(so)", &seat, &seat_path);
  const std::string why = got < 0 ? why_not(error, got) : read < 0 ? "its seat is unreadable: " + why_not(read) : "";
  const std::string found = read < 0 ? "" : seat;
  bus_->sd->sd_bus_message_unref(reply);
  bus_->sd->sd_bus_error_free(&error);
  if (read < 0) return failure(why);
  return found;
}

}  // namespace sentrik::host
