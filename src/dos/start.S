/* The program's first bytes, at 100h. Until the processor is known to be a
   386 this is 8086 code only, so that an 8086 and DOS 1 run it safely:
   the image check (image_check.h), the DOS version, the memory, the
   processor; each refusal writes its text and ends. Then the .bss is zeroed
   (DOS does not), the stack is set, and dos_main runs; its result is the
   exit status. */
#undef i386  /* a macro of the preprocessor, and the name of an .arch */
	.code16
	.arch i8086
	.section .start, "ax"
	.globl _start
_start:
	cld
	movw $_start, %si	/* each word added to the sum rotated left by one */
	movw $_image_words, %cx
	xorw %bx, %bx
0:	lodsw
	rolw $1, %bx
	addw %ax, %bx
	loop 0b
	movw $sentrik_damaged_message, %dx
	testw %bx, %bx		/* the image's last word makes it 0 */
	jnz refuse
	movb $0x30, %ah		/* DOS version; DOS 1 has no such call and leaves AL 0 */
	int $0x21
	cmpb $2, %al
	jae 1f
	movw $dos1_message, %dx
	movb $0x09, %ah
	int $0x21
	int $0x20		/* the DOS 1 way to end: CS is the PSP's */
1:
	movw 0x02, %bx		/* PSP: the first segment past the memory DOS gave */
	movw %cs, %ax
	subw %ax, %bx
	cmpw $_paragraphs_needed, %bx
	jae 2f
	movw $memory_message, %dx
	jmp refuse
2:
	/* An 8086 keeps FLAGS bits 12-15 set, a 286 in real mode keeps them
	   clear; a 386 lets IOPL and NT (bits 12-14) be set. */
	pushf
	popw %cx
	movw %cx, %ax
	andw $0x0fff, %ax
	pushw %ax
	popf
	pushf
	popw %ax
#if defined(SENTRIK_AS_IF_8086)
	orw $0xf000, %ax	/* a test build: read the flags as an 8086 gives them */
#endif
	andw $0xf000, %ax
	cmpw $0xf000, %ax
	je not_386
	/* A 286 or later. Protected mode (PE set) with DOS running means virtual
	   8086 mode, as under a memory manager: a 386, where POPF may not
	   change IOPL, so the test below would not tell. */
	pushw %cx
	popf			/* the flags as found */
	.arch i286
	smsw %ax
	.arch i8086
	testb $1, %al
	jnz is_386
	movw %cx, %ax
	orw $0x7000, %ax
	pushw %ax
	popf
	pushf
	popw %ax
#if defined(SENTRIK_AS_IF_286)
	andw $0x0fff, %ax	/* a test build: read the flags as a 286 gives them */
#endif
	pushw %cx
	popf			/* the flags as found */
	testw $0x7000, %ax
	jnz is_386
not_386:
	movw $cpu_message, %dx
refuse:
	movb $0x09, %ah
	int $0x21
	movw $0x4c02, %ax
	int $0x21
	int $0x20		/* DOS 1, only for a damaged copy: it has no call 4Ch */

	.arch i386
is_386:
	cld
	movw $_bss_start, %di
	movw $_bss_end, %cx
	subw %di, %cx
	xorb %al, %al
	rep stosb
	movl $_stack_top, %esp
	calll dos_main
	movb $0x4c, %ah
	int $0x21

	.section .rodata
dos1_message:	.ascii "Requires DOS #2.XX/3.XX\r\n$"
memory_message:	.ascii "Program too big to fit in memory\r\n$"
cpu_message:	.ascii "Sentrik needs an 80386 or later processor\r\n$"
	/* The refusals of a copy, dos_main's too: the damaged one runs on. */
	.globl sentrik_damaged_message, sentrik_no_password_message, sentrik_how_to_make_a_copy
sentrik_no_password_message:
	.ascii "This copy of Sentrik has no password set. Make a copy with one on Linux:$"
sentrik_damaged_message:
	.ascii "This copy of Sentrik is damaged. Make a new copy on Linux:"
sentrik_how_to_make_a_copy:
	.ascii "\r\n  sentrik --write-dos SENTRIK.COM\r\n$"

	.section .image_check, "a"
	.word 0			/* written by the build and by --write-dos */

	.section .note.GNU-stack, "", @progbits
