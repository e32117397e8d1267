/* KEYFEED: a resident test helper for DOSBox. Loaded before the program
   under test, it reads KEYS.BIN, a list of 16-bit words, and from its own
   1024 Hz clock (the RTC's periodic interrupt, INT 70h, which runs on
   emulated time whatever the program does with the PIT) it:
   - sees the program take INT 08h over and give it back (the lock run),
   - types the script's keys into the BIOS keyboard buffer while the lock
     runs, as fast as the buffer takes them,
   - at the word FFFFh, waits until the buffer is empty and the cursor has
     been visible for 30 ms (the lock waits at its prompt), then keeps a copy
     of the text page and the cursor position,
   - at FFFEh N, waits N ms,
   - at FFFDh, makes a Ctrl+Break as the BIOS does: sets its break flag,
     calls INT 1Bh, and types the word 0000h,
   - at FFFCh, types the rest of the script all at once at the program's
     first video call (INT 10h) after the lock run has given INT 08h back,
     as if typed while the program gives the display back,
   - samples the speaker gate (port 61h) every tick of its clock,
   - counts the BIOS time of day against its own clock.
   DUMP.COM writes what it recorded to RESULT.BIN. */
#undef i386
	.code16
	.arch i386
	.section .start, "ax"
	.globl _start
_start:
	jmp init
	.org 4			/* at 104h, where DUMP looks */
header:	.ascii "KEYFEED1"
	.word record		/* where DUMP finds the record */
	.word record_end - record

	.text
	.set SNAP_KEY, 0xFFFF
	.set DELAY_KEY, 0xFFFE
	.set BREAK_KEY, 0xFFFD
	.set HAND_BACK_KEY, 0xFFFC
	.set MAX_SNAPS, 12
	.set SNAP_SIZE, 4008
	.set STABLE_MS, 30

	/* The record, in the order of its fields: see dosbox_run.py. */
	.set R_RTC, 0
	.set R_PHASE, 4
	.set R_SNAPS, 5
	.set R_STARTS, 6
	.set R_LOCK_START, 8		/* rtc, ticks */
	.set R_LOCK_END, 16
	.set R_TONE_FIRST, 24
	.set R_TONE_LAST, 32
	.set R_TONE_MS, 40
	.set R_PIT_MAX, 44
	.set R_LEFT, 46
	.set R_SHAPE, 48
	.set R_PALETTE, 50		/* 17 bytes */
	.set R_RUN_START, 68		/* the last time the speaker went on: rtc, ticks */
	.set R_CH2_MAX, 76		/* the largest count of PIT channel 2 while it sounded */
	.set R_IVT, 128
	.set R_SNAP0, 128 + 1024

rtc_interrupt:
	pushal
	pushw %ds
	pushw %es
	cld
	movw %cs, %ax
	movw %ax, %ds
	incl record + R_RTC
	movb $0x0C, %al		/* register C: reading it lets the next interrupt come */
	outb %al, $0x70
	inb $0x71, %al
	xorw %ax, %ax
	movw %ax, %es
	movl %es:0x20, %eax	/* the INT 08h vector */
	movw $0x40, %bx
	movw %bx, %es
	cmpl timer_at_load, %eax
	jne lock_runs
	cmpb $1, record + R_PHASE
	jne done
	movb $2, record + R_PHASE
	movw $record + R_LOCK_END, %di
	call stamp
	jmp done
lock_runs:
	cmpb $0, record + R_PHASE
	jne 1f
	movb $1, record + R_PHASE
	movw $record + R_LOCK_START, %di
	call stamp
1:	call sample_speaker
	call feed
done:
	call count_left
	movb $0x20, %al
	outb %al, $0xA0
	outb %al, $0x20
	popw %es
	popw %ds
	popal
	iret

/* The script's words not yet typed, in the record. */
count_left:
	movw script_end, %ax
	subw script_at, %ax
	shrw $1, %ax
	movw %ax, record + R_LEFT
	ret

/* The clock and the BIOS tick count at DI; ES is 40h. */
stamp:
	movl record + R_RTC, %eax
	movl %eax, (%di)
	movl %es:0x6C, %eax
	movl %eax, 4(%di)
	ret

sample_speaker:
	inb $0x61, %al
	andb $3, %al
	cmpb $3, %al
	jne 2f
	incl record + R_TONE_MS
	movb $0x80, %al		/* latch channel 2: its count runs down from the divisor */
	outb %al, $0x43
	inb $0x42, %al
	movb %al, %dl
	inb $0x42, %al
	movb %al, %dh
	cmpw record + R_CH2_MAX, %dx
	jbe 4f
	movw %dx, record + R_CH2_MAX
4:	cmpb $0, speaker_was_on
	jne 5f
	incw record + R_STARTS	/* off, then on: one more start of sound */
	movw $record + R_RUN_START, %di
	call stamp
5:	cmpl $0, record + R_TONE_FIRST
	jne 1f
	movw $record + R_TONE_FIRST, %di
	call stamp
1:	movw $record + R_TONE_LAST, %di
	call stamp
	movb $1, speaker_was_on
	ret
2:	movb $0, speaker_was_on
	ret

feed:
	cmpb $0, at_hand_back
	jne 9f			/* the rest waits for the hand-back */
feed_now:
	movw script_at, %si
	cmpw script_end, %si
	jae 9f
	movw (%si), %ax
	cmpw $HAND_BACK_KEY, %ax
	jne 3f
	movb $1, at_hand_back
	addw $2, script_at
	ret
3:	cmpw $SNAP_KEY, %ax
	je snap
	cmpw $DELAY_KEY, %ax
	je delay
	cmpw $BREAK_KEY, %ax
	jne 2f
	orb $0x80, %es:0x71
	int $0x1B
	xorw %ax, %ax
2:	movw %es:0x1C, %bx	/* the buffer's tail */
	leaw 2(%bx), %di
	cmpw %es:0x82, %di
	jb 1f
	movw %es:0x80, %di
1:	cmpw %es:0x1A, %di
	je 9f			/* full */
	movw %ax, %es:(%bx)
	movw %di, %es:0x1C
	addw $2, script_at
9:	ret

delay:
	movl record + R_RTC, %eax
	cmpb $0, op_started
	jne 1f
	movzwl 2(%si), %ecx
	addl %ecx, %eax
	movl %eax, delay_until
	movb $1, op_started
	ret
1:	cmpl delay_until, %eax
	jb 9f
	movb $0, op_started
	addw $4, script_at
9:	ret

snap:
	movw %es:0x1A, %ax
	cmpw %es:0x1C, %ax
	jne 8f			/* keys still waiting */
	testb $0x20, %es:0x61	/* cursor start line bit 5: hidden */
	jnz 8f
	incw stable_ms
	cmpw $STABLE_MS, stable_ms
	jb 9f
	movw $0, stable_ms
	addw $2, script_at
	movzbw record + R_SNAPS, %ax
	cmpw $MAX_SNAPS, %ax
	jae 9f
	incb record + R_SNAPS
	movw $SNAP_SIZE, %cx
	mulw %cx
	movw %ax, %di
	addw $record + R_SNAP0, %di
	movl record + R_RTC, %eax
	movl %eax, (%di)
	movzbw %es:0x62, %bx	/* the active page's cursor */
	shlw $1, %bx
	movw %es:0x50(%bx), %ax
	movw %ax, 4(%di)
	movb %es:0x49, %al	/* the video mode and the last row */
	movb %al, 6(%di)
	movb %es:0x84, %al
	movb %al, 7(%di)
	addw $8, %di
	movw %es:0x4E, %si	/* the active page's start */
	movw $0xB800, %ax
	cmpb $7, %es:0x49
	jne 1f
	movw $0xB000, %ax
1:	pushw %ds
	popw %es
	pushw %ds
	movw %ax, %ds
	movw $2000, %cx
	rep movsw
	popw %ds
	ret
8:	movw $0, stable_ms
9:	ret

/* INT 10h: once the script waits for the hand-back and the lock run has
   given INT 08h back, the rest of the script is typed, then the call goes
   on to the BIOS. */
video_interrupt:
	cmpb $1, %cs:at_hand_back
	jne 9f
	pushal
	pushw %ds
	pushw %es
	movw %cs, %ax
	movw %ax, %ds
	xorw %ax, %ax
	movw %ax, %es
	movl %es:0x20, %eax
	cmpl timer_at_load, %eax
	jne 8f
	movb $2, at_hand_back
	movw $0x40, %ax
	movw %ax, %es
1:	movw script_at, %si
	cmpw script_end, %si
	jae 8f
	call feed_now
	cmpw script_at, %si
	jne 1b			/* until all are typed, or the buffer is full */
	call count_left
8:	popw %es
	popw %ds
	popal
9:	ljmp *%cs:video_found

init:
	cld
	movw $_bss_start, %di	/* DOS does not clear it */
	movw $_bss_end, %cx
	subw %di, %cx
	xorb %al, %al
	rep stosb
	/* The script. */
	movw $0x3D00, %ax
	movw $keys_name, %dx
	int $0x21
	jc no_script
	movw %ax, %bx
	movb $0x3F, %ah
	movw $script_words_bytes, %cx
	movw $script, %dx
	int $0x21
	jc no_script
	addw $script, %ax
	movw %ax, script_end
	movw $script, script_at
	movb $0x3E, %ah
	int $0x21
	/* The state as found, before anything runs. */
	call pit_max_count
	movw %ax, record + R_PIT_MAX
	movb $0x03, %ah
	movb $0, %bh
	int $0x10
	movw %cx, record + R_SHAPE
	movw $0x1009, %ax	/* VGA: all palette registers and the border */
	movw $record + R_PALETTE, %dx
	int $0x10
	xorw %ax, %ax
	movw %ax, %es
	movl %es:0x20, %eax
	movl %eax, timer_at_load
	cli
	movl %es:0x40, %eax	/* INT 10h */
	movl %eax, video_found
	movw $video_interrupt, %es:0x40
	movw %cs, %es:0x42
	sti
	/* Our clock: INT 70h, the RTC's periodic interrupt at 1024 Hz. */
	cli
	movw $0x70 * 4, %di
	movw $rtc_interrupt, %es:(%di)
	movw %cs, %es:2(%di)
	movb $0x0A, %al
	outb %al, $0x70
	inb $0x71, %al
	andb $0xF0, %al
	orb $0x06, %al		/* rate 6: 1024 Hz */
	movb %al, %ah
	movb $0x0A, %al
	outb %al, $0x70
	movb %ah, %al
	outb %al, $0x71
	movb $0x0B, %al
	outb %al, $0x70
	inb $0x71, %al
	orb $0x40, %al		/* periodic interrupt on */
	movb %al, %ah
	movb $0x0B, %al
	outb %al, $0x70
	movb %ah, %al
	outb %al, $0x71
	inb $0xA1, %al
	andb $0xFE, %al		/* IRQ 8 */
	outb %al, $0xA1
	inb $0x21, %al
	andb $0xFB, %al		/* IRQ 2, the cascade */
	outb %al, $0x21
	/* The vector table as it stands now, our own vector included. */
	pushw %ds
	xorw %si, %si
	movw %si, %ds
	pushw %cs
	popw %es
	movw $record + R_IVT, %di
	movw $512, %cx
	rep movsw
	popw %ds
	sti
	movw $0x3100, %ax	/* stay resident with the record */
	movw $_paragraphs_needed, %dx
	int $0x21
no_script:
	movw $no_script_message, %dx
	movb $0x09, %ah
	int $0x21
	movw $0x4C03, %ax
	int $0x21

	.section .rodata
keys_name: .asciz "KEYS.BIN"
no_script_message: .ascii "KEYFEED: no KEYS.BIN\r\n$"

	.bss
	.balign 4
timer_at_load: .skip 4
delay_until: .skip 4
script_at: .skip 2
script_end: .skip 2
stable_ms: .skip 2
op_started: .skip 1
at_hand_back: .skip 1		/* 1: waiting for it, 2: typed */
	.balign 4
video_found: .skip 4
speaker_was_on: .skip 1
	.balign 4
record: .skip 128 + 1024 + MAX_SNAPS * SNAP_SIZE
record_end:
	.set script_words_bytes, 8192
script: .skip script_words_bytes

	.section .note.GNU-stack, "", @progbits
