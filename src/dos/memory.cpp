// The two library calls the compiler may emit for copies and clears. The
// string instructions are right here: ES equals DS, and the direction flag
// is clear throughout the program.
#include <cstddef>

extern "C" void* memset(void* destination, int value, size_t length) {
  void* d = destination;
  asm volatile("rep stosb" : "+D"(d), "+c"(length) : "a"(value) : "memory");
  return destination;
}

extern "C" void* memcpy(void* destination, const void* source, size_t length) {
  void* d = destination;
  asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(length) : : "memory");
  return destination;
}
