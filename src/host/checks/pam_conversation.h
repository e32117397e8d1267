// The program's side of a talk with PAM: the one question it answers is the
// hidden prompt, with the entry the lock already holds, and only while an
// authentication runs. Messages are kept, never answered; any other question
// is refused.
#pragma once

#include <security/pam_appl.h>

#include <string>
#include <vector>

namespace sentrik::host {

class PamConversation {
 public:
  PamConversation() = default;
  PamConversation(const PamConversation&) = delete;
  PamConversation& operator=(const PamConversation&) = delete;

  // For pam_start; it points at this object, which must outlive the handle.
  pam_conv conversation() { return pam_conv{&PamConversation::converse, this}; }

  // Until stop_answering(), a hidden prompt is answered with `entry`, which
  // is NUL-terminated and stays the caller's.
  void answer_with(const char* entry);
  void stop_answering();
  // Whether a hidden prompt came since answer_with().
  bool asked_for_password() const { return asked_; }
  // PAM's messages since the last call, as one line ("" for none).
  std::string take_messages();

 private:
  static int converse(int count, const pam_message** messages, pam_response** replies, void* self);
  int reply(int count, const pam_message** messages, pam_response* replies);
  void keep_message(const char* text);

  const char* entry_ = nullptr;
  bool asked_ = false;
  std::vector<std::string> messages_;
};

}  // namespace sentrik::host
