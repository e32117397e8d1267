/* SETUP: leaves the display as a user might have set it, so that the tests
   can see it given back: SETUP B sets a block cursor, SETUP H hides the
   cursor, SETUP P changes palette register 1 and the border (EGA, VGA).
   Before those, a video mode: 1 (40 x 25 text), 4 (CGA graphics), V (VGA
   graphics, mode 12h), or F, the 8 x 8 font in text mode (43 rows on an
   EGA, 50 on a VGA); then S fills the whole page with S's. */
#undef i386
	.code16
	.arch i386
	.section .start, "ax"
	.globl _start
_start:
	cld
	movw $0x81, %si		/* the command tail */
next:
	lodsb
	cmpb $0x0D, %al
	je done
	cmpb $'B', %al
	jne 1f
	movw $0x0100, %ax
	movw $0x000D, %cx
	int $0x10
	jmp next
1:	cmpb $'H', %al
	jne 2f
	movw $0x0100, %ax
	movw $0x2000, %cx
	int $0x10
	jmp next
2:	movw $mode_letters, %di	/* a video mode by its letter */
	movw $mode_numbers - mode_letters, %cx
	repne scasb
	jne 5f
	movb mode_numbers - mode_letters - 1(%di), %al
	movb $0x00, %ah
	int $0x10
	jmp next
5:	cmpb $'F', %al
	jne 6f
	movw $0x1112, %ax
	movb $0, %bl
	int $0x10
	jmp next
6:	cmpb $'S', %al
	jne 7f
	pushw %es
	movw $0xB800, %ax
	movw %ax, %es
	xorw %di, %di
	movw $0x0753, %ax	/* S, light grey */
	movw $80 * 50, %cx
	rep stosw
	popw %es
	jmp next
7:	cmpb $'P', %al
	jne next
	movw $0x1000, %ax	/* palette register 1 := 2Ah */
	movw $0x2A01, %bx
	int $0x10
	movw $0x1001, %ax	/* border := 1 */
	movw $0x0100, %bx
	int $0x10
	jmp next
done:
	movw $0x4C00, %ax
	int $0x21

	.section .rodata
mode_letters: .ascii "14V"
mode_numbers: .byte 0x01, 0x04, 0x12

	.section .note.GNU-stack, "", @progbits
