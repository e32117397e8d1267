/* A .COM image: one segment, loaded at offset 100h after the PSP. The
   start-up code comes first; .bss and the stack follow the image and are
   not in the file. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 4096;

SECTIONS
{
  . = 0x100;
  .text : { *(.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) *(.data.rel.ro .data.rel.ro.*) }
  .data : { *(.data .data.*) }
  /* The image is of whole words, its check the last: see image_check.h. */
  .image_check ALIGN(2) : { KEEP(*(.image_check)) }
  _image_end = .;
  _image_words = (_image_end - 0x100) / 2;
  _image_size = _image_end - 0x100;  /* start.S compares the file's length */
  .bss (NOLOAD) : { _bss_start = .; *(.bss .bss.*) *(COMMON) _bss_end = .; }
  . = ALIGN(16);
  . += STACK_SIZE;
  _stack_top = .;
  _paragraphs_needed = (_stack_top + 15) / 16;
  ASSERT(_stack_top <= 0xFFFE, "the program does not fit in one segment")
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.init_array .fini_array .ctors .dtors) }
}
