/* The program's first bytes, at 100h. Until the processor is known to be a
   386 this is 8086 code only, so that an 8086 and DOS 1 run it safely.
   What a cut copy still holds comes first: the way out of a run that goes
   astray past its end, the text of the refusal for damage and the code that
   writes it, then the check that the file is whole (its length as DOS
   tells it, not the memory past the image, which may hold anything, an
   earlier copy's bytes among them) and the check over the image
   (image_check.h). Then the DOS version, the memory, the processor; each
   refusal writes its text and ends. Then the .bss is zeroed (DOS does not),
   the stack is set, and dos_main runs; its result is the exit status. */
#undef i386  /* a macro of the preprocessor, and the name of an .arch */
	.code16
	.arch i8086
	.section .start, "ax"
	.globl _start
_start:
	/* A copy cut short runs on into the memory past its end; through zeros
	   it comes round to the PSP's first word, INT 20h, an exit with status
	   0. The PSP's first five bytes become MOV AX,4C02h and INT 21h, an exit
	   with 2; its memory top, which they cover, is kept in BP. */
	cld
	movw 0x02, %bp
	xorw %di, %di
	movw $0x02b8, %ax
	stosw
	movw $0xcd4c, %ax
	stosw
	movb $0x21, %al
	stosb
	jmp check
	/* The refusals of a copy, dos_main's too: the damaged one runs on. */
	.globl sentrik_damaged_message, sentrik_no_password_message, sentrik_how_to_make_a_copy
sentrik_damaged_message:
	.ascii "This copy of Sentrik is damaged. Make a new copy on Linux:"
sentrik_how_to_make_a_copy:
	.ascii "\r\n  sentrik --write-dos SENTRIK.COM\r\n$"
damaged:
	movw $sentrik_damaged_message, %dx
refuse:
	movb $0x09, %ah
	int $0x21
	movw $0x4c02, %ax
	int $0x21
	int $0x20		/* DOS 1, which has no call 4Ch: CS is the PSP's */
check:
	movb $0x30, %ah		/* DOS version; DOS 1 has no such call and leaves AL 0 */
	int $0x21
	cmpb $2, %al
	jae 1f
	movw $dos1_message, %dx
	jmp refuse		/* DOS 1 has no call 4Ch: refuse ends with INT 20h */
1:
	/* DOS 3 and later put the program's path after the environment's
	   strings and their count; the file's length is asked of DOS. DOS 2
	   names no path: there the image check alone judges the image as
	   loaded, and a cut copy whose missing end the memory still holds from
	   an earlier copy would pass. */
	cmpb $3, %al
	jb 3f
	movw 0x2c, %es
	xorw %di, %di
	xorw %ax, %ax
	movw $0x8000, %cx
2:	repne scasb		/* the end of a string */
	scasb			/* and a second 0 after it: the strings' end */
	jne 2b
	pushw %ds
	pushw %es
	popw %ds
	leaw 2(%di), %dx	/* past the count of strings: the path */
	movb $0x4e, %ah		/* find it: its length comes in the DTA, PSP:80h */
	xorw %cx, %cx
	int $0x21
	popw %ds
	pushw %ds
	popw %es
	jc damaged		/* fail closed: a file not found is not known whole */
	cmpw $_image_size, 0x9a
	jne damaged
	cmpw $0, 0x9c
	jne damaged
3:	movw $_start, %si	/* the image check, image_check.h */
	movw $_image_words, %cx
	xorw %bx, %bx
	xorw %dx, %dx
0:	lodsw
	xorw %ax, %bx
	shlw $1, %dx
	jnc 4f
	xorw $0x100b, %dx
4:	xorw %ax, %dx
	loop 0b
	orw %dx, %bx
	jnz damaged
	movw %bp, %bx		/* PSP: the first segment past the memory DOS gave */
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
	jmp refuse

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
	.globl sentrik_no_password_message
sentrik_no_password_message:
	.ascii "This copy of Sentrik has no password set. Make a copy with one on Linux:$"

	.section .image_check, "a"
	.fill 4		/* written by the build and by --write-dos */

	.section .note.GNU-stack, "", @progbits
