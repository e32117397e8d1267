// All of `bytes` written to `fd`, again after a signal cut a write short;
// false when the descriptor takes no more (an error, or nothing written).
#pragma once

#include <string_view>

namespace sentrik {

bool write_all(int fd, std::string_view bytes);

}  // namespace sentrik
