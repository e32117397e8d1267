// ALSA's library, loaded only when the sound goes to ALSA: every other way
// of running the program, the lock with its sound off included, neither
// maps nor relocates it. Each function the program calls is named once in
// the list below; a new one is one more line.
#pragma once

#include <alsa/asoundlib.h>

#include "posix/result.h"
#include "terminal/shared_library.h"

#define SENTRIK_ALSA_FUNCTIONS(X)          \
  X(snd_lib_error_set_handler)             \
  X(snd_strerror)                          \
  X(snd_pcm_open)                          \
  X(snd_pcm_nonblock)                      \
  X(snd_pcm_set_params)                    \
  X(snd_pcm_sw_params_malloc)              \
  X(snd_pcm_sw_params_current)             \
  X(snd_pcm_sw_params_set_start_threshold) \
  X(snd_pcm_sw_params)                     \
  X(snd_pcm_sw_params_free)                \
  X(snd_pcm_avail_update)                  \
  X(snd_pcm_get_params)                    \
  X(snd_pcm_writei)                        \
  X(snd_pcm_recover)                       \
  X(snd_pcm_drain)                         \
  X(snd_pcm_drop)                          \
  X(snd_pcm_close)

namespace sentrik::terminal {

// The functions, with the types of ALSA's own header.
struct AlsaLibrary {
  static constexpr const char* kLibrary = "libasound.so.2";
  static constexpr const char* kWhat = "ALSA's library";
  SENTRIK_FUNCTION_TABLE(SENTRIK_ALSA_FUNCTIONS)
};

// Loaded on the first call; or why it cannot be.
inline Result<const AlsaLibrary*> alsa_library() { return loaded_functions<AlsaLibrary>(); }

}  // namespace sentrik::terminal
