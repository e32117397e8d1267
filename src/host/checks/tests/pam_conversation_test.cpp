// The conversation is the one place where the entry leaves the program for
// PAM: it answers the hidden prompt, and only during an authentication;
// messages are kept and never answered; any other question is refused with
// no copy of the entry left behind.
#include "host/checks/pam_conversation.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace sentrik::host {
namespace {

struct Asked {
  int status;
  std::vector<std::string> answers;  // "(none)" where a reply holds no answer
};

Asked ask(PamConversation& conversation, const std::vector<pam_message>& messages) {
  std::vector<const pam_message*> pointers;
  for (const pam_message& message : messages) pointers.push_back(&message);
  pam_response* replies = reinterpret_cast<pam_response*>(0x1);  // must be set, whatever happens
  const pam_conv conv = conversation.conversation();
  Asked asked{conv.conv(static_cast<int>(pointers.size()), pointers.data(), &replies, conv.appdata_ptr), {}};
  if (asked.status == PAM_SUCCESS) {
    for (size_t i = 0; i < messages.size(); ++i) {
      asked.answers.push_back(replies[i].resp == nullptr ? "(none)" : replies[i].resp);
      std::free(replies[i].resp);
    }
    std::free(replies);
  } else {
    EXPECT_EQ(replies, nullptr) << "a refused question left replies behind";
  }
  return asked;
}

pam_message message(int style, const char* text) { return pam_message{style, text}; }

TEST(PamConversation, AnswersTheHiddenPromptWithTheEntryOnlyWhileAnswering) {
  PamConversation conversation;
  const char entry[] = "my password";
  const std::vector<pam_message> prompt{message(PAM_PROMPT_ECHO_OFF, "Password: ")};

  EXPECT_EQ(ask(conversation, prompt).status, PAM_CONV_ERR) << "answered before an authentication";

  conversation.answer_with(entry);
  EXPECT_FALSE(conversation.asked_for_password());
  const Asked asked = ask(conversation, prompt);
  ASSERT_EQ(asked.status, PAM_SUCCESS);
  EXPECT_EQ(asked.answers, std::vector<std::string>{entry});
  EXPECT_TRUE(conversation.asked_for_password());

  conversation.stop_answering();
  EXPECT_EQ(ask(conversation, prompt).status, PAM_CONV_ERR) << "answered after the authentication";
}

TEST(PamConversation, KeepsMessagesAndNeverAnswersThem) {
  PamConversation conversation;
  conversation.answer_with("pw");
  const Asked asked = ask(conversation, {message(PAM_ERROR_MSG, "Your account has expired"),
                                         message(PAM_TEXT_INFO, "ring\a and\nmove"),
                                         message(PAM_PROMPT_ECHO_OFF, "Password: ")});
  ASSERT_EQ(asked.status, PAM_SUCCESS);
  EXPECT_EQ(asked.answers, (std::vector<std::string>{"(none)", "(none)", "pw"}));
  // Shown on the terminal later: no control characters.
  EXPECT_EQ(conversation.take_messages(), "Your account has expired ring  and move");
  EXPECT_EQ(conversation.take_messages(), "");
}

// C1 controls (CSI as 9Bh, say) would begin sequences too, on a terminal
// that takes 8-bit controls and in tmux: blanked, as the bytes 80h-9Fh where
// the locale is not UTF-8, as U+0080-U+009F (and broken UTF-8) where it is;
// the text of other languages stays.
TEST(PamConversation, KeepsNoC1Controls) {
  const struct {
    const char* locale;
    const char* said;
    const char* kept;
  } cases[] = {
      {"C.UTF-8", "a\x9b" "31m b\x85" "c", "a 31m b c"},
      {"C.UTF-8", "a\xc2\x9b" "31m \xc2\x90q", "a  31m   q"},
      {"C.UTF-8", "\xd0\x9f\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c \xe2\x82\xac \xc3\xa9 \xc2\xa0",
       "\xd0\x9f\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c \xe2\x82\xac \xc3\xa9 \xc2\xa0"},
      {"C.UTF-8", "overlong \xc0\x9b, surrogate \xed\xa0\x80, cut \xe2\x82", "overlong   , surrogate    , cut   "},
      {"C", "a\x9b" "31m b\x85" "c \x80\x9f", "a 31m b c   "},
      {"C", "\xd0\x9f\xc3\xa9", "\xd0 \xc3\xa9"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(std::setlocale(LC_CTYPE, c.locale), nullptr) << c.locale;
    PamConversation conversation;
    ASSERT_EQ(ask(conversation, {message(PAM_ERROR_MSG, c.said)}).status, PAM_SUCCESS);
    EXPECT_EQ(conversation.take_messages(), c.kept) << c.locale << ": " << c.said;
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(PamConversation, RefusesEveryOtherQuestionWholly) {
  const struct {
    const char* name;
    std::vector<pam_message> messages;
  } cases[] = {
      {"a visible prompt", {message(PAM_PROMPT_ECHO_ON, "login: ")}},
      // The hidden prompt first: its copy of the entry must not be left.
      {"a hidden prompt, then a visible one",
       {message(PAM_PROMPT_ECHO_OFF, "Password: "), message(PAM_PROMPT_ECHO_ON, "Code: ")}},
      {"a style it does not know", {message(PAM_RADIO_TYPE, "yes or no?")}},
      {"a binary prompt", {message(PAM_BINARY_PROMPT, "")}},
      {"nothing at all", {}},
  };
  for (const auto& c : cases) {
    PamConversation conversation;
    conversation.answer_with("pw");
    EXPECT_EQ(ask(conversation, c.messages).status, PAM_CONV_ERR) << c.name;
  }
  PamConversation conversation;
  conversation.answer_with("pw");
  const std::vector<pam_message> too_many(PAM_MAX_NUM_MSG + 1, message(PAM_TEXT_INFO, "x"));
  EXPECT_EQ(ask(conversation, too_many).status, PAM_CONV_ERR);
}

TEST(PamConversation, KeepsOnlyAFewShortMessages) {
  PamConversation conversation;
  const std::string longer(1000, 'x');
  ASSERT_EQ(ask(conversation, std::vector<pam_message>(20, message(PAM_ERROR_MSG, longer.c_str()))).status,
            PAM_SUCCESS);
  const std::string kept = conversation.take_messages();
  EXPECT_LT(kept.size(), 2000u);
  EXPECT_GT(kept.size(), 0u);
}

}  // namespace
}  // namespace sentrik::host
