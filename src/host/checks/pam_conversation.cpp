#include "host/checks/pam_conversation.h"

#include <langinfo.h>
#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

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

constexpr char kInPlaceOfControl = ' ';

// The length of the UTF-8 character at the start of `text` that is no C1
// control (U+0080-U+009F), or 0 where none begins: a lone or broken byte,
// an overlong form, a surrogate, beyond U+10FFFF.
size_t printable_utf8(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length;
  char32_t c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c <= 0x9F) return 0;
  return length;
}

// `text` with every control made a blank, so that it can neither move the
// cursor, ring, nor begin a sequence, on the terminal or in tmux: C0, DEL,
// and C1 too, as the 8-bit bytes 80h-9Fh of a locale that is not UTF-8 or
// as the characters U+0080-U+009F of one that is (where every byte that
// begins no whole character goes as well).
std::string without_controls(std::string text) {
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7f) text[i] = kInPlaceOfControl;
      ++i;
    } else if (!utf8) {
      if (c <= 0x9F) text[i] = kInPlaceOfControl;
      ++i;
    } else if (const size_t length = printable_utf8(std::string_view(text).substr(i)); length > 0) {
      i += length;
    } else {
      text[i++] = kInPlaceOfControl;
    }
  }
  return text;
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
  // Shown on the terminal and by tmux later.
  messages_.push_back(without_controls(std::string(text, strnlen(text, kMaxMessageLength))));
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
