/* The program's first bytes, at 100h. Until the processor is known to be a
   386 this is 8086 code only, so that an 8086 and DOS 1 run it safely:
   the DOS version, then the memory, then the processor; each refusal writes
   one line and ends. Then the .bss is zeroed (DOS does not), the stack is
   set, and dos_main runs; its result is the exit status. */
#undef i386  /* a macro of the preprocessor, and the name of an .arch */
	.code16
	.arch i8086
	.section .start, "ax"
	.globl _start
_start:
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

	.section .note.GNU-stack, "", @progbits
