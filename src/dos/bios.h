// The real-mode services the DOS PC uses, as inline assembly: ports, the BIOS
// video and keyboard services, far memory through FS (ES must stay equal to
// DS, as the compiler's string instructions expect), and the DOS calls.
// Video memory's runs are in video_memory.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sentrik::dos::bios {

inline uint8_t in8(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

inline void out8(uint16_t port, uint8_t value) { asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port)); }

struct Registers {
  uint16_t ax, bx, cx, dx;
};

// INT 10h. Some BIOSes change BP, so it is kept here. ES:DX may point at a
// buffer of ours, as ES equals DS.
inline Registers video(Registers r) {
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
               :
               : "cc", "memory", "si", "di");
  return r;
}

inline bool key_waiting() {
  bool none;
  asm volatile("movb $0x01, %%ah\n\tint $0x16" : "=@ccz"(none) : : "ax", "memory");
  return !none;
}

inline uint16_t take_key() {
  uint16_t key;
  asm volatile("movb $0x00, %%ah\n\tint $0x16" : "=a"(key) : : "memory");
  return key;
}

// The BIOS data area: the video page's start, the keyboard buffer and more.
constexpr uint16_t kBiosDataSegment = 0x40;

inline uint16_t far_load16(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %w0"
               : "=r"(value)
               : "r"(segment), "r"(uint32_t{offset})
               : "memory");
  return value;
}

inline uint8_t far_load8(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %b0"
               : "=q"(value)
               : "r"(segment), "r"(uint32_t{offset})
               : "memory");
  return value;
}

inline void far_store8(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %b2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(uint32_t{offset}), "q"(value)
               : "memory");
}

inline void far_store16(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(uint32_t{offset}), "r"(value)
               : "memory");
}

inline void interrupts_off() { asm volatile("cli" : : : "memory"); }
inline void interrupts_on() { asm volatile("sti" : : : "memory"); }
// Sleeps until the next interrupt: the timer's, the keyboard's, any.
inline void halt() { asm volatile("sti\n\thlt" : : : "memory"); }

inline uint16_t code_segment() {
  uint16_t segment;
  asm("movw %%cs, %w0" : "=r"(segment));
  return segment;
}

inline uint16_t offset_of(const void* p) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

struct FarPointer {
  uint16_t offset;
  uint16_t segment;
};

// DOS: get an interrupt vector (AH=35h).
inline FarPointer get_vector(uint8_t number) {
  FarPointer vector;
  uint16_t ax = 0x3500 | number;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w1\n\tpopw %%es"
               : "=b"(vector.offset), "=r"(vector.segment), "+a"(ax)
               :
               : "memory");
  return vector;
}

// DOS: set an interrupt vector (AH=25h).
inline void set_vector(uint8_t number, FarPointer vector) {
  uint16_t ax = 0x2500 | number;
  asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
               : "+a"(ax)
               : "r"(vector.segment), "d"(vector.offset)
               : "memory");
}

// DOS: write a text ended by "$" to standard output (AH=09h).
inline void write_stdout_until_dollar(const char* text) {
  uint16_t ax = 0x0900;
  asm volatile("int $0x21" : "+a"(ax) : "d"(offset_of(text)) : "cc", "memory");
}

// DOS: write to standard output (AH=40h, handle 1).
inline void write_stdout(const char* text, size_t length) {
  uint16_t ax = 0x4000;
  asm volatile("int $0x21"
               : "+a"(ax)
               : "b"(uint16_t{1}), "c"(static_cast<uint16_t>(length)), "d"(offset_of(text))
               : "cc", "memory");
}

}  // namespace sentrik::dos::bios
