#include "host/checks/pam_conversation.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace sentrik::host {

namespace {

// Bounds on what a module can make the program keep: a few lines are
// enough to say why an account cannot be checked.
constexpr size_t kMaxMessages = 8;
constexpr size_t kMaxMessageLength = 200;

// Replies that never reached PAM hold copies of the entry: wiped, then freed.
void drop_replies(pam_response* replies, int count) {
  for (int i = 0; i < count; ++i) {
    if (replies[i].resp != nullptr) {
      sodium_memzero(replies[i].resp, std::strlen(replies[i].resp));
      std::free(replies[i].resp);
    }
  }
  std::free(replies);
}

}  // namespace

void PamConversation::answer_with(const char* entry) {
  entry_ = entry;
  asked_ = false;
}

void PamConversation::stop_answering() { entry_ = nullptr; }

std::string PamConversation::take_messages() {
  std::string line;
  for (const std::string& message : messages_) line += (line.empty() ? "" : " ") + message;
  messages_.clear();
  return line;
}

void PamConversation::keep_message(const char* text) {
  if (text == nullptr || messages_.size() >= kMaxMessages) return;
  std::string message(text, strnlen(text, kMaxMessageLength));
  // Shown on the terminal later: nothing in it may move the cursor or ring.
  for (char& c : message) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  messages_.push_back(std::move(message));
}

int PamConversation::converse(int count, const pam_message** messages, pam_response** replies,
                              void* self) {
  if (replies == nullptr) return PAM_CONV_ERR;
  *replies = nullptr;
  if (count <= 0 || count > PAM_MAX_NUM_MSG || messages == nullptr || self == nullptr) return PAM_CONV_ERR;
  auto* answers = static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
  if (answers == nullptr) return PAM_BUF_ERR;
  int status;
  try {
    status = static_cast<PamConversation*>(self)->reply(count, messages, answers);
  } catch (const std::bad_alloc&) {  // no exception may cross into PAM
    status = PAM_BUF_ERR;
  }
  if (status != PAM_SUCCESS) {
    drop_replies(answers, count);
    return status;
  }
  *replies = answers;  // PAM's now: libpam wipes an answer before it frees it
  return PAM_SUCCESS;
}

int PamConversation::reply(int count, const pam_message** messages, pam_response* replies) {
  for (int i = 0; i < count; ++i) {
    const pam_message* message = messages[i];
    if (message == nullptr) return PAM_CONV_ERR;
    switch (message->msg_style) {
      case PAM_PROMPT_ECHO_OFF:
        // Only during an authentication, and only with the entry itself.
        if (entry_ == nullptr) return PAM_CONV_ERR;
        replies[i].resp = strdup(entry_);
        if (replies[i].resp == nullptr) return PAM_BUF_ERR;
        asked_ = true;
        break;
      case PAM_ERROR_MSG:
      case PAM_TEXT_INFO:
        keep_message(message->msg);
        break;
      default:  // a visible prompt, a binary one: nothing the lock can answer
        return PAM_CONV_ERR;
    }
  }
  return PAM_SUCCESS;
}

}  // namespace sentrik::host
