#include "host/requests.h"

#include <optional>

namespace sentrik::host {

LockRequest lock_request_of(const ConfigPath& config, const Options& options) {
  LockRequest request;
  request.config = config;
  request.check = options.account ? CheckAsked::kAccount : CheckAsked::kAsSettingsSay;
  request.sound = options.sound;
  request.sound_file = options.sound_file;
  request.verbose = options.verbose;
  request.quiet = options.quiet;
  request.may_choose_password = true;
  return request;
}

MachineRequest machine_request_of(const Options& options) {
  MachineRequest request;
  request.config = options.config;
  // Its settings file is the machine's, chosen by the guard.
  request.lock = lock_request_of({}, options);
  request.detach = options.detach;
  request.release = options.release;
  request.follow_logind = options.follow_logind;
  if (options.follow_logind) {
    Options detached = options;
    detached.follow_logind = false;
    detached.detach = true;
    request.detached_lock = command_line_of(detached);
  }
  return request;
}

DosCopyRequest dos_copy_request_of(const ConfigPath& config, const Options& options) {
  DosCopyRequest request;
  request.config = config;
  request.file = options.dos_file;
  if (options.owner_given) request.owner = options.owner;
  request.until_match = options.until_match;
  return request;
}

}  // namespace sentrik::host
