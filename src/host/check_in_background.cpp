/*
 * Runs the check on a worker thread while the calling thread waits on the PC until the flag is
 * set.
 */
#include "host/check_in_background.h"

#include <atomic>
#include <thread>

namespace sentrik::host {

bool CheckInBackground::matches(Text entry_field) {
  std::atomic<bool> done{false};
  bool matched = false;
  std::thread worker([&] {
    matched = check_.matches(entry_field);
    done.store(true);
    wake_();
  });
  while (!done.load()) pc_.wait();
  worker.join();
  return matched;
}

}  // namespace sentrik::host
