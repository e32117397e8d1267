/*
 * Checks loaded_functions, which loads the library a table type names and gives either a pointer
 * to the filled table or the reason for failing. Three table types lead to the three outcomes: no
 * library, a library lacking one function, and success. Each type describes itself through its
 * constants and a function list expanded by SENTRIK_FUNCTION_TABLE.
 */
#include "terminal/shared_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

// Declared, never defined: no library has it.
extern "C" void sentrik_no_such_function();

namespace sentrik::terminal {
namespace {

#define LIBC_FUNCTIONS(X) X(getpid)

#define LIBC_AND_ONE_MORE(X) X(getpid) X(sentrik_no_such_function)

struct NotInstalled {
  static constexpr const char* kLibrary = "libsentrik-not-installed.so.7";
  static constexpr const char* kWhat = "a test's library";
  SENTRIK_FUNCTION_TABLE(LIBC_FUNCTIONS)
};

// Names the same library as Complete, so only the extra entry in the list can make this one fail.
struct WithoutOne {
  static constexpr const char* kLibrary = "libc.so.6";
  static constexpr const char* kWhat = "the C library";
  SENTRIK_FUNCTION_TABLE(LIBC_AND_ONE_MORE)
};

struct Complete {
  static constexpr const char* kLibrary = "libc.so.6";
  static constexpr const char* kWhat = "the C library";
  SENTRIK_FUNCTION_TABLE(LIBC_FUNCTIONS)
};

TEST(SharedLibrary, ALibraryThatIsNotThereIsRefusedInTheLoadersWords) {
  const Result<const NotInstalled*> loaded = loaded_functions<NotInstalled>();
  ASSERT_FALSE(loaded);
  // rfind from position 0 can match only at the start, so this is a prefix test and leaves the end
  // of the loader's message open.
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
  // Compares pointers, not contents: both calls must give the same table.
  EXPECT_EQ(*loaded_functions<Complete>(), *loaded) << "loaded again";
}

}  // namespace
}  // namespace sentrik::terminal
