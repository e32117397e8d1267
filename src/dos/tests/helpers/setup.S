/* SETUP: leaves the display as a user might have set it, so that the tests
   can see it given back: SETUP B sets a block cursor, SETUP H hides the
   cursor, SETUP P changes palette register 1 and the border (EGA, VGA). */
#undef i386
	.code16
	.arch i386
	.section .start, "ax"
	.globl _start
_start:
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
2:	cmpb $'P', %al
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

	.section .note.GNU-stack, "", @progbits
