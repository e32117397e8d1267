#include "terminal/shared_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace sentrik::terminal {
namespace {

struct NotInstalled {
  static constexpr const char* kLibrary = "libsentrik-not-installed.so.7";
  static constexpr const char* kWhat = "a test's library";
  void (*function)() = nullptr;
  template <class Visit>
  void each(Visit visit) {
    visit("function", function);
  }
};

struct WithoutOne {
  static constexpr const char* kLibrary = "libc.so.6";
  static constexpr const char* kWhat = "the C library";
  pid_t (*getpid)() = nullptr;
  void (*missing)() = nullptr;
  template <class Visit>
  void each(Visit visit) {
    visit("getpid", getpid);
    visit("sentrik_no_such_function", missing);
  }
};

struct Complete {
  static constexpr const char* kLibrary = "libc.so.6";
  static constexpr const char* kWhat = "the C library";
  pid_t (*getpid)() = nullptr;
  template <class Visit>
  void each(Visit visit) {
    visit("getpid", getpid);
  }
};

TEST(SharedLibrary, ALibraryThatIsNotThereIsRefusedInTheLoadersWords) {
  const Result<const NotInstalled*> loaded = loaded_functions<NotInstalled>();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.why().rfind("a test's library libsentrik-not-installed.so.7 cannot be loaded: "
                               "libsentrik-not-installed.so.7: cannot open shared object file", 0),
            0u)
      << loaded.why();
  // Asked again, the same answer: the library is tried once.
  EXPECT_EQ(loaded_functions<NotInstalled>().why(), loaded.why());
}

TEST(SharedLibrary, AFunctionTheLibraryLacksIsNamed) {
  const Result<const WithoutOne*> loaded = loaded_functions<WithoutOne>();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.why(), "libc.so.6 has no function sentrik_no_such_function");
}

TEST(SharedLibrary, EveryFunctionIsTheLibrarysOwn) {
  const Result<const Complete*> loaded = loaded_functions<Complete>();
  ASSERT_TRUE(loaded) << loaded.why();
  EXPECT_EQ((*loaded)->getpid, &::getpid);
  EXPECT_EQ((*loaded)->getpid(), getpid());
  EXPECT_EQ(*loaded_functions<Complete>(), *loaded) << "loaded again";
}

}  // namespace
}  // namespace sentrik::terminal
