#include "host/line_settings.h"

#include <unistd.h>

namespace sentrik::host {

LineSettings::LineSettings() : valid_(tcgetattr(STDIN_FILENO, &found_) == 0) {}

void LineSettings::set_again() const {
  // A terminal gone meanwhile has nothing to set; the next run refuses it.
  if (valid_) (void)tcsetattr(STDIN_FILENO, TCSANOW, &found_);
}

}  // namespace sentrik::host
