// The words for a signal that ended a guard, with its sender as the kernel
// names it: "SIGTERM from pid 1 (systemd)", for the record of a machine
// given back without the password.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace sentrik::host {

// `sender` 0: the kernel gave none. The sender's name is read from
// /proc/PID/comm, which it may be gone from.
std::string signal_and_sender(int signal_number, pid_t sender);

// A process's name (it chooses its own) made safe for a log line: printable
// ASCII as it is, anything else and a backslash as \xNN; at most 16 bytes
// read, as the kernel keeps.
std::string printable_name(std::string_view name);

}  // namespace sentrik::host
