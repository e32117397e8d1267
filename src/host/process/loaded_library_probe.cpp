// Not installed: a shared object that names every function the program
// takes from one library that it loads only when needed (dlopen), linked
// with that library alone. The program itself names no such library among
// the ones it needs at start, so dpkg-shlibdeps, which reads those, reads
// the package and version that the library's functions need from this
// instead (packaging/cpack_checks.cmake). Built once for each library.
#if defined(SENTRIK_PROBE_ALSA)
#include "terminal/sound/alsa_library.h"
#define SENTRIK_PROBED_FUNCTIONS SENTRIK_ALSA_FUNCTIONS
#elif defined(SENTRIK_PROBE_SYSTEMD)
#include "host/process/systemd_library.h"
#define SENTRIK_PROBED_FUNCTIONS SENTRIK_SYSTEMD_FUNCTIONS
#elif defined(SENTRIK_PROBE_PAM)
#include "host/process/pam_library.h"
#define SENTRIK_PROBED_FUNCTIONS SENTRIK_PAM_FUNCTIONS
#endif

using Function = void (*)();
#define SENTRIK_PROBE_NAME(name) reinterpret_cast<Function>(&::name),
extern "C" const Function sentrik_loaded_functions[] = {SENTRIK_PROBED_FUNCTIONS(SENTRIK_PROBE_NAME)};
