/* DUMP: writes RESULT.BIN after the program under test has ended: the
   record that KEYFEED kept, then the state now (vector table, text page,
   cursor, PIT, time of day, palette, video mode). See dosbox_run.py. */
#undef i386
	.code16
	.arch i386
	.section .start, "ax"
	.globl _start
_start:
	cld
	xorw %ax, %ax
	movw %ax, %es
	movw %es:0x70 * 4 + 2, %ax	/* KEYFEED's segment, from its vector */
	movw %ax, feed_segment
	movw %ax, %es
	cmpl $0x4659454B, %es:0x104	/* "KEYF" */
	jne no_feed
	/* DOSBox runs the batch file's commands in no emulated time: wait some
	   ticks of KEYFEED's clock, so that it sees the program's end. */
	movw %es:0x10C, %bx
	movl %es:(%bx), %eax
	addl $20, %eax
1:	sti
	hlt
	cmpl %es:(%bx), %eax
	ja 1b
	movb $0x3C, %ah
	xorw %cx, %cx
	movw $result_name, %dx
	int $0x21
	jc no_file
	movw %ax, %bx
	/* The record, from KEYFEED's memory. */
	movw %es:0x10C, %dx
	movw %es:0x10E, %cx
	pushw %ds
	movw %es, %ax
	movw %ax, %ds
	movb $0x40, %ah
	int $0x21
	popw %ds
	pushw %ds
	popw %es
	pushw %bx
	/* The vector table now. */
	pushw %ds
	xorw %si, %si
	movw %si, %ds
	movw $after, %di
	movw $512, %cx
	rep movsw
	popw %ds
	/* The text page now. */
	pushw %ds
	movw $0x40, %ax
	movw %ax, %ds
	movw 0x4E, %si
	movb 0x49, %dl
	movw $0xB800, %ax
	cmpb $7, %dl
	jne 1f
	movw $0xB000, %ax
1:	movw %ax, %ds
	movw $2000, %cx
	rep movsw
	popw %ds
	movb $0x03, %ah
	movb $0, %bh
	int $0x10
	movw %dx, after_cursor
	movw %cx, after_shape
	call pit_max_count
	movw %ax, after_pit_max
	pushw %ds
	movw $0x40, %ax
	movw %ax, %ds
	movl 0x6C, %eax
	movb 0x49, %dl
	popw %ds
	movl %eax, after_ticks
	movb %dl, after_mode
	pushw %ds		/* the BIOS keyboard buffer's 16 slots */
	movw $0x40, %ax
	movw %ax, %ds
	movw $0x1E, %si
	movw $after_keys, %di
	movw $16, %cx
	rep movsw
	popw %ds
	pushw %ds		/* the last row, the keyboard buffer's ends, the break flag */
	movw $0x40, %ax
	movw %ax, %ds
	movb 0x84, %al
	movw 0x1A, %bx
	movw 0x1C, %cx
	movb 0x71, %dl
	popw %ds
	movb %al, after_rows
	movw %bx, after_head
	movw %cx, after_tail
	movb %dl, after_break
	movw $0x1009, %ax
	movw $after_palette, %dx
	int $0x10
	popw %bx
	movb $0x40, %ah
	movw $after_end - after, %cx
	movw $after, %dx
	int $0x21
	movb $0x3E, %ah
	int $0x21
	movw $0x4C00, %ax
	int $0x21
no_feed:
	movw $no_feed_message, %dx
	jmp 1f
no_file:
	movw $no_file_message, %dx
1:	movb $0x09, %ah
	int $0x21
	movw $0x4C03, %ax
	int $0x21

	.section .rodata
result_name: .asciz "RESULT.BIN"
no_feed_message: .ascii "DUMP: KEYFEED is not loaded\r\n$"
no_file_message: .ascii "DUMP: cannot write RESULT.BIN\r\n$"

	.data
feed_segment: .word 0
	.balign 4
after:	.skip 1024		/* vector table */
	.skip 4000		/* text page */
after_cursor: .word 0
after_shape: .word 0
after_pit_max: .word 0
after_ticks: .long 0
after_palette: .skip 17
after_mode: .byte 0
after_keys: .skip 32
after_rows: .byte 0
after_head: .word 0
after_tail: .word 0
after_break: .byte 0
after_end:

	.section .note.GNU-stack, "", @progbits
