/* EATMEM N: stays resident and leaves only N KB of memory free, so that
   the next program finds too little. */
#undef i386
	.code16
	.arch i386
	.section .start, "ax"
	.globl _start
_start:
	movw $0x81, %si		/* the command tail: blanks, then decimal KB */
	xorw %bx, %bx
1:	lodsb
	cmpb $' ', %al
	je 1b
2:	subb $'0', %al
	cmpb $9, %al
	ja 3f
	movzbw %al, %ax
	imulw $10, %bx
	addw %ax, %bx
	lodsb
	jmp 2b
3:	shlw $6, %bx		/* KB to paragraphs */
	incw %bx		/* the free block's own header */
	movw 0x02, %dx		/* the first segment past our block */
	movw %cs, %ax
	subw %ax, %dx
	subw %bx, %dx
	movw $0x3100, %ax
	int $0x21

	.section .note.GNU-stack, "", @progbits
