// logind's names on the system bus, and the bus's own, as the follower of
// logind uses them (and the tests' stand-in for logind serves them).
#pragma once

namespace sentrik::host::bus_names {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";
constexpr const char* kSessionPaths = "/org/freedesktop/login1/session";  // each session's object below
constexpr const char* kSeatPaths = "/org/freedesktop/login1/seat";
constexpr const char* kBusDriver = "org.freedesktop.DBus";  // the bus itself, the only sender by that name
constexpr const char* kBusDriverPath = "/org/freedesktop/DBus";

}  // namespace sentrik::host::bus_names
