// A library loaded only when a way of running the program needs it
// (dlopen), so that every other way neither maps nor relocates it, with its
// functions looked up by name. It stays loaded until the process ends.
#pragma once

#include <string>
#include <type_traits>

#include "posix/result.h"

namespace sentrik::terminal {

class SharedLibrary {
 public:
  // How its functions are found: in the library itself; or first where a
  // linked library's would be, so that a library preloaded in front of it
  // (a test's stand-in) still takes the calls.
  enum class Lookup { kOwn, kAsIfLinked };

  // The library of `soname`, or why it cannot be loaded, in the loader's
  // words; `what` says what it is ("ALSA's library"), for the message.
  static Result<SharedLibrary> open(const char* soname, const char* what, Lookup lookup = Lookup::kOwn);

  // Sets `function` to the library's function `name`; false if it has none.
  template <class Function>
  bool find(const char* name, Function& function) const {
    void* const found = symbol(name);
    function = reinterpret_cast<Function>(found);
    return found != nullptr;
  }

 private:
  SharedLibrary(void* handle, Lookup lookup) : handle_(handle), lookup_(lookup) {}
  void* symbol(const char* name) const;

  void* handle_;
  Lookup lookup_;
};

// Whether a table of functions says kAsIfLinked (false when it says nothing).
template <class Functions, class = void>
struct looked_up_as_if_linked : std::false_type {};
template <class Functions>
struct looked_up_as_if_linked<Functions, std::void_t<decltype(Functions::kAsIfLinked)>>
    : std::bool_constant<Functions::kAsIfLinked> {};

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
// library (kLibrary, kWhat), its functions (each(), as above), and may say
// kAsIfLinked (see SharedLibrary::Lookup).
template <class Functions>
Result<const Functions*> loaded_functions() {
  static const Result<Functions> loaded = []() -> Result<Functions> {
    constexpr SharedLibrary::Lookup kLookup = looked_up_as_if_linked<Functions>::value
                                                  ? SharedLibrary::Lookup::kAsIfLinked
                                                  : SharedLibrary::Lookup::kOwn;
    const Result<SharedLibrary> library = SharedLibrary::open(Functions::kLibrary, Functions::kWhat, kLookup);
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
