/* The INT 08h handler. It may interrupt anything (our code, the BIOS, DOS),
   so it keeps every register, 32-bit halves and FS/GS included, runs the
   C++ tick handler with DS, ES and SS equal to CS on a stack of its own,
   and then either sends the end of interrupt itself or jumps on to the
   system's handler with the interrupted state as it was: that handler
   sends its own and returns to the interrupted code. */
#undef i386  /* a macro of the preprocessor, and the name of an .arch */
	.code16
	.arch i386
	.text
	.globl sentrik_timer_stub
sentrik_timer_stub:
	pushal
	pushw %ds
	pushw %es
	pushw %fs
	pushw %gs
	movw %cs, %ax
	movw %ax, %ds
	movw %ax, %es
	movw %ss, interrupted_ss
	movl %esp, interrupted_esp
	movw %ax, %ss
	movl $stub_stack_top, %esp
	cld
	calll sentrik_timer_tick
	movw interrupted_ss, %ss
	movl interrupted_esp, %esp
	movb sentrik_tick_passed_on, %al
	movb $0, sentrik_tick_passed_on
	testb %al, %al
	jnz 1f
	movb $0x20, %al		/* end of interrupt, to the interrupt controller */
	outb %al, $0x20
	xorb %al, %al		/* ZF stays set: no chaining */
1:	popw %gs
	popw %fs
	popw %es
	popw %ds
	popal
	jnz 2f
	iret
2:	ljmp *%cs:sentrik_system_timer

	.bss
	.balign 4
interrupted_esp: .skip 4
interrupted_ss: .skip 2
	.balign 4
stub_stack: .skip 1024
stub_stack_top:

	.section .note.GNU-stack, "", @progbits
