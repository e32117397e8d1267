// What is told after an unlock, shown by tmux too: tmux redraws its client
// over whatever its lock-command left on the terminal, and a line on
// standard error would go unread. tmux is run as a command of its own (no
// shell), the text one argument with tmux's formats and command syntax
// made plain, for a while at most; where there is no tmux, or it fails,
// nothing more is done.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sentrik::host {

// The tmux server and client to tell.
struct TmuxClient {
  std::vector<std::string> server;  // tmux's own options that name it: -L NAME or -S PATH
  std::string client;               // the client's terminal; "" for the current one
};

// Inside a pane, $TMUX names the server, and its current client sees the
// pane. As tmux's lock-command, $TMUX is not set: the client that runs it is
// the tmux process among this one's forebears, on this terminal (`terminal`,
// its device), and its own -L or -S name the server. Nothing otherwise.
std::optional<TmuxClient> tmux_client(const std::string& terminal);

// The options before tmux's command that name its server, from the
// client's arguments (argv[0] first): -L and -S, the last of each.
std::vector<std::string> tmux_server_options(const std::vector<std::string>& arguments);

// `text` as tmux's display-message shows it: every '#' doubled, so that no
// format is expanded (#() would run a command), and a final ';' kept from
// ending the command.
std::string tmux_plain(std::string_view text);

// tmux display-message for `text` on `client`, until a key is pressed there.
std::vector<std::string> tmux_display_command(const TmuxClient& client, std::string_view text);

// Runs it, waiting a little at most.
void tell_tmux(const TmuxClient& client, std::string_view text);

}  // namespace sentrik::host
