// The words for a signal that ended a guard, with its sender as the kernel
// names it: "SIGTERM from pid 1 (systemd)", for the record of a machine
// given back without the password.
#pragma once

#include <sys/types.h>

#include <string>

namespace sentrik::host {

// `sender` 0: the kernel gave none. The sender's name is read from
// /proc/PID/comm, which it may be gone from; it chooses its own, so it is
// made printable.
std::string signal_and_sender(int signal_number, pid_t sender);

}  // namespace sentrik::host
