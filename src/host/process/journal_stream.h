// Lines on standard error at a priority the journal reads. Under systemd,
// standard error of a service is the journal's stream, which takes a line
// that starts "<N>" as one of syslog priority N; elsewhere (a terminal, a
// file) the line goes as it is.
#pragma once

#include <string>

namespace sentrik::host {

// Whether standard error is the stream systemd named in JOURNAL_STREAM
// (its "device:inode"), so that the mark is read and not shown.
bool stderr_is_journal();

// `line` with its newline on standard error; `priority` a syslog(3) level.
void say_at(int priority, const std::string& line);

}  // namespace sentrik::host
