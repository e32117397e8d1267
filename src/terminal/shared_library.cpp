#include "terminal/shared_library.h"

#include <dlfcn.h>

namespace sentrik::terminal {

Result<SharedLibrary> SharedLibrary::open(const char* soname, const char* what, Lookup lookup) {
  // The library's own references are bound now: one that cannot be
  // complete here fails once, at its loading, not in the middle of a run.
  // Looked up as if linked, it joins the program's own scope, as a linked
  // library is, behind what was preloaded.
  void* const handle = dlopen(soname, RTLD_NOW | (lookup == Lookup::kAsIfLinked ? RTLD_GLOBAL : RTLD_LOCAL));
  if (handle == nullptr) {
    const char* why = dlerror();
    return failure(std::string(what) + " " + soname + " cannot be loaded: " +
                   (why != nullptr ? why : "the loader gives no reason"));
  }
  return SharedLibrary(handle, lookup);
}

void* SharedLibrary::symbol(const char* name) const {
  return dlsym(lookup_ == Lookup::kAsIfLinked ? RTLD_DEFAULT : handle_, name);
}

}  // namespace sentrik::terminal
