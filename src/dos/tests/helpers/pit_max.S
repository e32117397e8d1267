#undef i386
	.code16
	.arch i386
	.text
/* The largest count read from PIT channel 0 in a while, in AX: near 65535
   at the system's rate, below the divisor at any faster one. */
	.globl pit_max_count
pit_max_count:
	xorw %bx, %bx
	movw $20000, %cx
1:	movb $0x00, %al		/* latch channel 0 */
	outb %al, $0x43
	inb $0x40, %al
	movb %al, %dl
	inb $0x40, %al
	movb %al, %dh
	cmpw %bx, %dx
	jbe 2f
	movw %dx, %bx
2:	loop 1b
	movw %bx, %ax
	ret


	.section .note.GNU-stack, "", @progbits
