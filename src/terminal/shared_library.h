// A library loaded only when a way of running the program needs it
// (dlopen), so that every other way neither maps nor relocates it, with its
// functions looked up by name. It stays loaded until the process ends.
#pragma once

#include <string>

#include "posix/result.h"

namespace sentrik::terminal {

class SharedLibrary {
 public:
  // The library of `soname`, or why it cannot be loaded, in the loader's
  // words; `what` says what it is ("ALSA's library"), for the message.
  static Result<SharedLibrary> open(const char* soname, const char* what);

  // Sets `function` to the library's function `name`; false if it has none.
  template <class Function>
  bool find(const char* name, Function& function) const {
    void* const found = symbol(name);
    function = reinterpret_cast<Function>(found);
    return found != nullptr;
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* symbol(const char* name) const;

  void* handle_;
};

// Inside a table of a library's functions: a pointer for each function
// that LIST (an X-macro) names, of the type of the library's own
// declaration, and each(visit), which calls visit("name", pointer) for
// every one.
#define SENTRIK_FUNCTION_TABLE(LIST) \
  LIST(SENTRIK_TABLE_POINTER)        \
  template <class Visit>             \
  void each(Visit visit) {           \
    LIST(SENTRIK_TABLE_VISIT)        \
  }
#define SENTRIK_TABLE_POINTER(name) decltype(&::name) name = nullptr;
#define SENTRIK_TABLE_VISIT(name) visit(#name, name);

// The functions of a table `Functions`, from its library, loaded on the
// first call; or why not, the same on every call. The table names its
// library (kLibrary, kWhat) and its functions (each(), as above).
template <class Functions>
Result<const Functions*> loaded_functions() {
  static const Result<Functions> loaded = []() -> Result<Functions> {
    const Result<SharedLibrary> library = SharedLibrary::open(Functions::kLibrary, Functions::kWhat);
    if (!library) return library.error();
    Functions functions;
    std::string missing;
    functions.each([&](const char* name, auto& function) {
      if (!library->find(name, function) && missing.empty()) missing = name;
    });
    if (!missing.empty()) return failure(std::string(Functions::kLibrary) + " has no function " + missing);
    return functions;
  }();
  if (!loaded) return loaded.error();
  return &*loaded;
}

}  // namespace sentrik::terminal
