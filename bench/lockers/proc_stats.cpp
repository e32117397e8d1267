/*
 * Turns the text files under /proc/PID into figures by opening and parsing them afresh on each
 * call, with no state kept between calls. Memory and write counts come from one labelled line
 * each, found by a shared lookup; activity is summed over the thread directories, and libraries
 * are gathered from the memory map. The activity totals are running ones, so a caller measures a
 * span by subtracting two readings.
 */
#include "proc_stats.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace sentrik::bench {
namespace {

// The number after "NAME:" in a /proc status-like file, or -1.
long field(const std::string& path, const char* name) {
  std::ifstream in(path);
  std::string line;
  const size_t length = std::strlen(name);
  while (std::getline(in, line)) {
    // The match starts at the line's first character, so "voluntary_ctxt_switches" does not pick
    // up the "nonvoluntary_ctxt_switches" line, and the colon rules out longer names.
    if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
      return std::stol(line.substr(length + 1));
  }
  return -1;
}

}  // namespace

Memory memory_of(pid_t pid) {
  const std::string status = "/proc/" + std::to_string(pid) + "/status";
  return Memory{field(status, "VmHWM"), field(status, "VmRSS"), field(status, "RssAnon"),
                field(status, "Threads")};
}

Activity activity_of(pid_t pid) {
  Activity total;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return total;
  while (const dirent* task = readdir(dir)) {
    if (task->d_name[0] == '.') continue;
    const std::string at = tasks + "/" + task->d_name;
    std::ifstream schedstat(at + "/schedstat");
    int64_t on_cpu = 0;
    if (schedstat >> on_cpu) total.cpu_ns += on_cpu;
    total.wakeups += field(at + "/status", "voluntary_ctxt_switches");
    total.forced += field(at + "/status", "nonvoluntary_ctxt_switches");
  }
  closedir(dir);
  return total;
}

long writes_of(pid_t pid) { return field("/proc/" + std::to_string(pid) + "/io", "syscw"); }

long libraries_of(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  if (!maps) return -1;
  std::set<std::string> files;
  std::string line;
  while (std::getline(maps, line)) {
    // address, permissions, offset, device, inode, then the file's path
    std::istringstream words(line);
    std::string word, path;
    for (int i = 0; i < 5 && words >> word; ++i) {
    }
    // Anonymous mappings have no sixth word, and entries such as [heap] do not start with a slash.
    if (!(words >> path) || path[0] != '/') continue;
    const std::string name = path.substr(path.rfind('/') + 1);
    // One library is mapped in several segments; the set of full paths counts it once.
    if (name.find(".so") != std::string::npos) files.insert(path);
  }
  return static_cast<long>(files.size());
}

}  // namespace sentrik::bench
