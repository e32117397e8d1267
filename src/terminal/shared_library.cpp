#include "terminal/shared_library.h"

#include <dlfcn.h>

namespace sentrik::terminal {

Result<SharedLibrary> SharedLibrary::open(const char* soname, const char* what) {
  // The library's own references are bound now: one that cannot be
  // complete here fails once, at its loading, not in the middle of a run.
  void* const handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return failure(std::string(what) + " " + soname + " cannot be loaded: " +
                   (why != nullptr ? why : "the loader gives no reason"));
  }
  return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace sentrik::terminal
