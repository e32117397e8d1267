// A stand-in for logind on the system bus (DBUS_SYSTEM_BUS_ADDRESS, or the
// standard socket): it owns org.freedesktop.login1, serves the sessions
// named on its command line with their Seat and Id properties, and sends
// their signals as logind does, one command line read from standard input
// at a time. Each command is answered "ok" once the bus has taken all it
// sent, or "error WHY". Usage:
//   logind_stand_in ID=SEAT...        (an empty SEAT: a session on no seat)
// Commands:
//   lock ID, unlock ID    that session's Lock or Unlock, from logind
//   lock-all              every session's Lock, as loginctl lock-sessions
//   forge ID              that session's Lock from a peer that never owned
//                         logind's name: to everyone, and to each peer by name
//   forge-owner ID        from that peer, to each by name: a NameOwnerChanged
//                         that names it logind's owner, then the Lock
//   flood N ID            N Locks of session ID to everyone from that peer,
//                         "\n" and "\e" in ID sent as a newline and an ESC
//   restart               logind's name given up and taken again by a new
//                         connection, as when logind restarts
//   former ID             the Lock from the connection that owned the name
//                         before the last restart
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/machine/logind_bus_names.h"

namespace {

using sentrik::host::bus_names::kBusDriver;
using sentrik::host::bus_names::kBusDriverPath;
using sentrik::host::bus_names::kLogind;
using sentrik::host::bus_names::kSeatPaths;
using sentrik::host::bus_names::kSessionInterface;
using sentrik::host::bus_names::kSessionPaths;

struct Session {
  std::string id;
  std::string seat;  // "" for none
};

int get_seat(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
             sd_bus_error*) {
  const Session& session = *static_cast<const Session*>(userdata);
  char* path = nullptr;
  // logind's path for no seat is "/".
  if (!session.seat.empty() && sd_bus_path_encode(kSeatPaths, session.seat.c_str(), &path) < 0) return -ENOMEM;
  const int appended = sd_bus_message_append(reply, "(so)", session.seat.c_str(), path != nullptr ? path : "/");
  std::free(path);
  return appended;
}

int get_id(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*) {
  return sd_bus_message_append(reply, "s", static_cast<const Session*>(userdata)->id.c_str());
}

const sd_bus_vtable kSessionVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Id", "s", get_id, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Seat", "(so)", get_seat, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_SIGNAL("Lock", "", 0),
    SD_BUS_SIGNAL("Unlock", "", 0),
    SD_BUS_VTABLE_END,
};

std::string why_not(int negative_errno) { return std::strerror(-negative_errno); }

sd_bus* open_bus() {
  sd_bus* bus = nullptr;
  if (const int opened = sd_bus_open_system(&bus); opened < 0) {
    std::fprintf(stderr, "logind_stand_in: cannot connect to the system bus: %s\n", why_not(opened).c_str());
    std::exit(1);
  }
  return bus;
}

const char* unique_name(sd_bus* bus) {
  const char* name = nullptr;
  return sd_bus_get_unique_name(bus, &name) >= 0 ? name : "";
}

class StandIn {
 public:
  explicit StandIn(std::deque<Session> sessions) : sessions_(std::move(sessions)) {}

  // logind's name owned, its sessions served, by a new connection.
  std::string take_name() {
    logind_ = open_bus();
    for (Session& session : sessions_) {
      char* path = nullptr;
      if (sd_bus_path_encode(kSessionPaths, session.id.c_str(), &path) < 0) return "cannot encode " + session.id;
      const int added = sd_bus_add_object_vtable(logind_, nullptr, path, kSessionInterface, kSessionVtable, &session);
      std::free(path);
      if (added < 0) return "cannot serve session " + session.id + ": " + why_not(added);
    }
    if (const int named = sd_bus_request_name(logind_, kLogind, 0); named < 0) {
      return std::string("cannot own ") + kLogind + ": " + why_not(named);
    }
    return "";
  }

  // One command; "" once done.
  std::string command(const std::string& line) {
    const size_t blank = line.find(' ');
    const std::string verb = line.substr(0, blank);
    const std::string id = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (verb == "lock" || verb == "unlock") {
      return sent_and_routed(logind_, session_signal(logind_, id, verb == "lock" ? "Lock" : "Unlock", ""));
    }
    if (verb == "lock-all") {
      // All at once, as logind sends them.
      for (const Session& session : sessions_) {
        if (std::string why = session_signal(logind_, session.id, "Lock", ""); !why.empty()) return why;
      }
      return routed(logind_);
    }
    if (verb == "forge") return forged_lock(id);
    if (verb == "forge-owner") {
      if (std::string why = forged_owner(); !why.empty()) return why;
      return forged_lock(id);
    }
    if (verb == "flood") return flood(id);
    if (verb == "restart") return restart();
    if (verb == "former") {
      if (former_ == nullptr) return "no restart yet";
      return sent_and_routed(former_, session_signal(former_, id, "Lock", ""));
    }
    return "unknown command '" + line + "'";
  }

  // The bus's connections served while a command is awaited.
  void serve() {
    while (sd_bus_process(logind_, nullptr) > 0) {
    }
  }
  sd_bus* logind() const { return logind_; }

 private:
  // `member` of session `id`, from `bus`, to `destination` ("": to everyone).
  std::string session_signal(sd_bus* bus, const std::string& id, const char* member, const std::string& destination) {
    char* path = nullptr;
    if (sd_bus_path_encode(kSessionPaths, id.c_str(), &path) < 0) return "cannot encode " + id;
    sd_bus_message* signal = nullptr;
    int sent = sd_bus_message_new_signal(bus, &signal, path, kSessionInterface, member);
    std::free(path);
    if (sent >= 0 && !destination.empty()) sent = sd_bus_message_set_destination(signal, destination.c_str());
    if (sent >= 0) sent = sd_bus_send(bus, signal, nullptr);
    sd_bus_message_unref(signal);
    if (sent < 0) return std::string("cannot send ") + member + ": " + why_not(sent);
    return "";
  }

  std::string sent_and_routed(sd_bus* bus, const std::string& why) { return why.empty() ? routed(bus) : why; }

  // A call to the bus, which answers only once it has routed all that `bus`
  // sent before.
  std::string routed(sd_bus* bus) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int called = sd_bus_call_method(bus, kBusDriver, kBusDriverPath, kBusDriver, "GetId", &error, nullptr, "");
    sd_bus_error_free(&error);
    return called < 0 ? "the bus did not answer: " + why_not(called) : "";
  }

  sd_bus* forger() {
    if (forger_ == nullptr) forger_ = open_bus();
    return forger_;
  }

  // Every other peer on the bus, by its unique name.
  std::vector<std::string> peers() {
    std::vector<std::string> found;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    char** names = nullptr;
    if (sd_bus_call_method(forger(), kBusDriver, kBusDriverPath, kBusDriver, "ListNames", &error, &reply, "") >= 0 &&
        sd_bus_message_read_strv(reply, &names) >= 0) {
      for (char** name = names; *name != nullptr; ++name) {
        const std::string peer = *name;
        const bool ours = peer == unique_name(forger_) || peer == unique_name(logind_) ||
                          (former_ != nullptr && peer == unique_name(former_));
        if (peer[0] == ':' && !ours) found.push_back(peer);
        std::free(*name);
      }
      std::free(names);
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return found;
  }

  std::string forged_lock(const std::string& id) {
    if (std::string why = session_signal(forger(), id, "Lock", ""); !why.empty()) return why;
    for (const std::string& peer : peers()) {
      if (std::string why = session_signal(forger_, id, "Lock", peer); !why.empty()) return why;
    }
    return routed(forger_);
  }

  std::string flood(const std::string& count_and_id) {
    const size_t blank = count_and_id.find(' ');
    const int count = std::atoi(count_and_id.substr(0, blank).c_str());
    std::string id;
    const std::string given = blank == std::string::npos ? "" : count_and_id.substr(blank + 1);
    for (size_t i = 0; i < given.size(); ++i) {
      if (given[i] == '\\' && i + 1 < given.size() && (given[i + 1] == 'n' || given[i + 1] == 'e')) {
        id += given[++i] == 'n' ? '\n' : '\x1b';
      } else {
        id += given[i];
      }
    }
    for (int i = 0; i < count; ++i) {
      if (std::string why = session_signal(forger(), id, "Lock", ""); !why.empty()) return why;
    }
    return routed(forger_);
  }

  std::string forged_owner() {
    for (const std::string& peer : peers()) {
      sd_bus_message* signal = nullptr;
      int sent = sd_bus_message_new_signal(forger_, &signal, kBusDriverPath, kBusDriver, "NameOwnerChanged");
      if (sent >= 0) sent = sd_bus_message_append(signal, "sss", kLogind, unique_name(logind_), unique_name(forger_));
      if (sent >= 0) sent = sd_bus_message_set_destination(signal, peer.c_str());
      if (sent >= 0) sent = sd_bus_send(forger_, signal, nullptr);
      sd_bus_message_unref(signal);
      if (sent < 0) return "cannot send NameOwnerChanged: " + why_not(sent);
    }
    return routed(forger_);
  }

  std::string restart() {
    if (former_ != nullptr) sd_bus_flush_close_unref(former_);
    former_ = logind_;
    if (const int released = sd_bus_release_name(former_, kLogind); released < 0) {
      return "cannot give up the name: " + why_not(released);
    }
    return take_name();
  }

  std::deque<Session> sessions_;  // where the served objects point
  sd_bus* logind_ = nullptr;
  sd_bus* former_ = nullptr;
  sd_bus* forger_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  std::deque<Session> sessions;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const size_t equals = argument.find('=');
    if (equals == std::string::npos) {
      std::fprintf(stderr, "usage: logind_stand_in ID=SEAT...\n");
      return 2;
    }
    sessions.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
  }
  StandIn stand_in(std::move(sessions));
  if (const std::string why = stand_in.take_name(); !why.empty()) {
    std::fprintf(stderr, "logind_stand_in: %s\n", why.c_str());
    return 1;
  }
  std::printf("ready %s\n", unique_name(stand_in.logind()));
  std::fflush(stdout);
  std::string pending;
  for (;;) {
    stand_in.serve();
    sd_bus* bus = stand_in.logind();
    pollfd watched[] = {{STDIN_FILENO, POLLIN, 0}, {sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}};
    if (poll(watched, 2, -1) < 0 && errno != EINTR) return 1;
    if (!(watched[0].revents & (POLLIN | POLLHUP))) continue;
    char buffer[512];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) return 0;
    pending.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      const std::string why = stand_in.command(line);
      std::printf(why.empty() ? "ok\n" : "error %s\n", why.c_str());
      std::fflush(stdout);
    }
  }
}
