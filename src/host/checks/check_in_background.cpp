/*
 * Runs the check on a worker thread while the calling thread stays in the PC's wait, and carries
 * an exception from the check back to the calling thread, where fault_ is told.
 */
#include "host/checks/check_in_background.h"

#include <atomic>
#include <exception>
#include <thread>

namespace sentrik::host {

namespace {

std::string what_of(const std::exception_ptr& failed) {
  try {
    std::rethrow_exception(failed);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown failure";
  }
}

}  // namespace

bool CheckInBackground::matches(Text entry_field) {
  std::atomic<bool> done{false};
  bool matched = false;
  std::exception_ptr failed;
  try {
    std::thread worker([&] {
      try {
        matched = check_.matches(entry_field);
      } catch (...) {
        failed = std::current_exception();
      }
      // Set after the result or the exception is stored, since the waiting thread goes on once it
      // sees the flag, and before the wake, so that the woken thread finds it set.
      done.store(true);
      wake_();
    });
    while (!done.load()) pc_.wait();
    worker.join();
  } catch (...) {  // the thread could not be started
    failed = std::current_exception();
  }
  if (failed) fault_("the password could not be checked: " + what_of(failed));
  return matched && !failed;
}

}  // namespace sentrik::host
