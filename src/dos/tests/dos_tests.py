#!/usr/bin/env python3
"""The DOS program in DOSBox, on each display adapter: a match, the line
editor's table, the alarm, type-ahead, and the refusals. Usage:
  dos_tests.py --sentrik SENTRIK --com SENTRIK.COM --helpers DIR --table CASES
      --notice NOTICE CASE CONFIG
Each copy is made by `sentrik --write-dos`, as a user makes one."""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dosbox_run import (BREAK, EMULATOR_FAULT, HAND_BACK, SNAP, STABLE_MS, BIOS_TICKS_PER_S, HarnessError,
                        run_dos)  # noqa: E402
from key_table import read_cases  # noqa: E402

PASSWORD = 'QZ%&~^QZ'  # characters that no screen text of the lock holds
OWNER = 'Test Owner'
ENTER = 0x1C0D  # BIOS key codes, as console/pc_codes.h names them
CTRL_C = 0x2E03

CONFIGS = {
    'vga': dict(machine='vgaonly'),
    'ega': dict(machine='ega'),
    'cga': dict(machine='cga'),
    'cga_snowchk_true': dict(machine='cga', environment={'CGASNOWCHK': 'true'}),
    'cga_snowchk_f': dict(machine='cga', environment={'CGASNOWCHK': 'F'}),
    'hercules': dict(machine='hercules'),
    'hercules_snowchk_y': dict(machine='hercules', environment={'CGASNOWCHK': 'Y'}),
}
# Where each store waits for retrace: the plain CGA, unless told otherwise.
RETRACE_WAIT = {'cga', 'cga_snowchk_true', 'hercules_snowchk_y'}

FIRST_WARNING = 'INTRUDER!  HELP!  INTRUDER!  HELP!  LEAVE!  LEAVE!  LEAVE!  HELP!'
SECOND_WARNING = 'SOMEONE CALL 911!  THIS IS AN EMERGENCY.  LEAVE!  YOU ARE UNWANTED!'

TONE_S = 144 * 2048 / 1193182
TONE_DIVISOR = 1492


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def typed(text):
    return [ord(c) for c in text]


def screen_of(rows, attribute=0x07):
    """4000 bytes: the rows given (text, attribute) and blanks in 07h."""
    cells = bytearray(b' \x07' * 2000)
    for number, (text, attr) in rows.items():
        for i, c in enumerate(text.encode('cp437')):
            at = ((number - 1) * 80 + i) * 2
            cells[at] = c
            cells[at + 1] = attr
    return bytes(cells)


def read_notice(path):
    """The notice screen's rows as every test of it expects them: the
    fixture's, with OWNER replaced by the owner's label."""
    with open(path, encoding='ascii') as fixture:
        rows = [row.replace('OWNER', OWNER) for row in fixture.read().splitlines()]
    if len(rows) != 13:
        raise HarnessError('%s holds %d rows, not 13' % (path, len(rows)))
    return rows


def notice_rows(notice):
    return {i + 1: (text, 0x07) for i, text in enumerate(notice)}


def first_prompt_screen(notice):
    rows = notice_rows(notice)
    rows[14] = ('? ', 0x00)
    return screen_of(rows)


def check_notice(notice, screen, what):
    expected = screen_of(notice_rows(notice))[:13 * 160]
    check(screen.cells[:13 * 160] == expected, what + ': rows 1-13 are not the notice screen:\n' +
          '\n'.join(screen.row_text(r).rstrip() for r in range(1, 14)))


def check_handed_back(run, config):
    check(run.ivt_after == run.ivt_before, 'the vector table differs after the program: vectors ' +
          str([i for i in range(256) if run.ivt_after[4 * i:4 * i + 4] != run.ivt_before[4 * i:4 * i + 4]]))
    check(run.pit_max_before > 60000, 'the timer was not at the system rate before: %d' % run.pit_max_before)
    check(run.pit_max_after > 60000, 'the timer is not back at the system rate: largest count %d'
          % run.pit_max_after)
    check(run.shape_after == run.shape_before, 'the cursor shape is %04x, not %04x as found'
          % (run.shape_after, run.shape_before))
    if CONFIGS[config]['machine'] == 'vgaonly':
        check(run.palette_after == run.palette_before, 'the palette is not given back')


class Copies:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.notice = read_notice(args.notice)

    def configured(self, password=PASSWORD, owner=OWNER, more=()):
        path = os.path.join(self.work, 'LOCK.COM')
        done = subprocess.run([self.args.sentrik, '--config', os.path.join(self.work, 'none.conf'),
                               '--set-owner', owner, '--write-dos', path] + list(more),
                              input=(password + '\n').encode(), capture_output=True)
        check(done.returncode == 0, 'sentrik --write-dos failed: ' + done.stderr.decode())
        image = open(path, 'rb').read()
        check(password.encode() not in image, 'the password is in the clear in the copy')
        return image

    def run(self, image, keys, config, **more):
        settings = dict(CONFIGS[config])
        settings.update(more)
        return run_dos(image, self.args.helpers, keys, emulator=self.args.emulator, **settings)


def case_match(copies, config):
    run = copies.run(copies.configured(), [SNAP] + typed(PASSWORD) + [ENTER], config)
    check(run.errorlevel == 0, 'ERRORLEVEL %d after the right password' % run.errorlevel)
    check(len(run.snaps) == 1, 'no prompt was seen')
    ms, prompt = run.snaps[0]
    fresh = first_prompt_screen(copies.notice)
    check(prompt.cells == fresh, 'the first prompt is not the notice screen byte for byte:\n'
          + '\n'.join(prompt.row_text(r).rstrip() for r in range(1, 16)))
    check(prompt.cursor == (14, 3), 'the cursor is at %s at the prompt' % (prompt.cursor,))
    check(run.final.cells == screen_of({}), 'the screen after a match is not blank:\n' +
          '\n'.join(run.final.row_text(r).rstrip() for r in range(1, 5)))
    check(run.final.cursor == (1, 1), 'the cursor is at %s after a match' % (run.final.cursor,))
    check(abs(run.tone_ms / 1000 - TONE_S) < 0.01, 'the beep sounded %.1f ms' % run.tone_ms)
    check(len(run.key_buffer) == 32 and not any(c in run.key_buffer for c in PASSWORD.encode()),
          'the password\'s keys are left in the BIOS keyboard buffer: %s' % run.key_buffer.hex())
    check_handed_back(run, config)
    # The notice screen's 2000 blanks and 300 characters: with the wait for
    # retrace the characters alone take a scan line each outside the
    # vertical retrace, 19 ms or more; about 6 ms without. KEYFEED takes the
    # screen once the cursor has shown for STABLE_MS.
    drawn = ms - run.lock_start[0] - STABLE_MS
    if config in RETRACE_WAIT:
        check(drawn > 13, 'the first notice screen took %.0f ms: no wait for retrace' % drawn)
    else:
        check(drawn < 13, 'the first notice screen took %.0f ms: a wait for retrace?' % drawn)
    return 'first prompt after %.0f ms; ERRORLEVEL 0, blank screen, cursor 1,1' % drawn


def case_display_given_back(copies, config):
    """A display set as a user might have it (a block cursor, on EGA and VGA
    another colour 1 and border) is the same after the lock; a hidden cursor
    is shown at the prompt and hidden again after."""
    said = []
    image = copies.configured()
    vga = CONFIGS[config]['machine'] == 'vgaonly'
    for setup in ('BP', 'H'):
        run = copies.run(image, [SNAP] + typed(PASSWORD) + [ENTER], config, setup=setup)
        check(run.errorlevel == 0, 'ERRORLEVEL %d with SETUP %s' % (run.errorlevel, setup))
        check(len(run.snaps) == 1, 'with SETUP %s no prompt with a visible cursor was seen' % setup)
        check_handed_back(run, config)
        if setup == 'BP':
            check(run.shape_before == 0x000D, 'SETUP did not set the cursor: %04x' % run.shape_before)
            if vga:
                check(run.palette_before[1] == 0x2A and run.palette_before[16] == 0x01,
                      'SETUP did not set the palette')
        else:
            check(run.shape_after & 0x2000, 'the hidden cursor is shown after the lock')
        said.append('cursor %04x%s as found' % (run.shape_after, ' and palette' if vga else ''))
    return '; '.join(said)


# The displays a lock may find, as SETUP leaves them (see helpers/setup.S),
# on the adapters that have them: 50 rows of text, 43, 40 columns, graphics.
SCREENS_FOUND = {
    'vga': {'FS': (3, 50), '1': (1, 25), 'V': (0x12, 30)},
    'ega': {'F': (3, 43), '4': (4, 25)},
    'cga': {'1': (1, 25), '4': (4, 25)},
}


def case_any_screen(copies, config):
    """Whatever the video mode found, the lock draws the whole screen in 80 x
    25 text (mode 3 here) and gives the mode back, with its rows."""
    said = []
    image = copies.configured()
    fresh = first_prompt_screen(copies.notice)
    for setup, (mode, rows) in SCREENS_FOUND[config].items():
        run = copies.run(image, [SNAP] + typed(PASSWORD) + [ENTER], config, setup=setup)
        check(run.errorlevel == 0, 'ERRORLEVEL %d in mode %x: %s' % (run.errorlevel, mode, run.output.strip()))
        check(len(run.snaps) == 1, 'in mode %x no prompt was seen' % mode)
        _, prompt = run.snaps[0]
        check((prompt.mode, prompt.rows) == (3, 25), 'from mode %x with %d rows the lock shows mode %x with '
              '%d rows' % (mode, rows, prompt.mode, prompt.rows))
        check(prompt.cells == fresh, 'from mode %x the first prompt is not the notice screen:\n'
              % mode + '\n'.join(prompt.row_text(r).rstrip() for r in range(1, 16)))
        check((run.final.mode, run.final.rows) == (mode, rows), 'mode %x with %d rows after the lock, not %x '
              'with %d as found' % (run.final.mode, run.final.rows, mode, rows))
        check_handed_back(run, config)
        said.append('%x/%d' % (mode, rows))
    return 'modes found: %s; the lock in 80 x 25, each given back' % ', '.join(said)


def case_line_editor(copies, config):
    """The table, up to four cases a run (a fifth wrong password would set off
    the alarm); each case's Enter is a wrong password, and the next case's
    keys come while it is checked."""
    cases = read_cases(copies.args.table)
    image = copies.configured()
    for group in [cases[i:i + 4] for i in range(0, len(cases), 4)]:
        keys = []
        for case in group:
            keys += case.keys + [SNAP, ENTER]
        run = copies.run(image, keys + typed(PASSWORD) + [ENTER], config)
        check(run.errorlevel == 0, 'ERRORLEVEL %d after the table\'s cases and the password' % run.errorlevel)
        check(len(run.snaps) == len(group), 'saw %d prompts of %d' % (len(run.snaps), len(group)))
        for case, (_, screen) in zip(group, run.snaps):
            check_notice(copies.notice, screen, case.name)
            for row in range(14, 26):
                want = case.rows.get(row, '').ljust(80)
                got = screen.row_text(row)
                check(got == want, '%s: row %d is\n%r, not\n%r' % (case.name, row, got.rstrip(), want.rstrip()))
                for column, c in enumerate(want.rstrip(), 1):
                    check(screen.attribute(row, column) == 0x00,
                          '%s: row %d column %d is not hidden' % (case.name, row, column))
            check(screen.cursor == case.cursor, '%s: cursor at %s, not %s' % (case.name, screen.cursor, case.cursor))
        check_handed_back(run, config)
    return '%d cases as in the table' % len(cases)


def case_alarm(copies, config):
    keys = []
    for _ in range(5):
        keys += [SNAP] + typed('wrong') + [ENTER]
    run = copies.run(copies.configured(), keys, config)
    check(run.errorlevel == 1, 'ERRORLEVEL %d after five wrong passwords' % run.errorlevel)
    check(len(run.snaps) == 5, 'saw %d prompts of 5' % len(run.snaps))
    fresh = first_prompt_screen(copies.notice)
    for i, (_, screen) in enumerate(run.snaps):
        check(screen.cells == fresh, 'prompt %d is not a fresh notice screen' % (i + 1))
    check(run.final.cells == screen_of({1: (FIRST_WARNING, 0x07), 3: (SECOND_WARNING, 0x07)}),
          'the last screen of the alarm is not its two lines:\n' +
          '\n'.join(run.final.row_text(r).rstrip() for r in range(1, 9)))
    check(run.final.cursor == (8, 1), 'the cursor is at %s after the alarm' % (run.final.cursor,))
    # Four beeps, then the fifth and the alarm's 50 without a gap.
    check(run.tone_starts == 5, 'the speaker went on %d times, not 5' % run.tone_starts)
    seconds = (run.tone_last[0] - run.last_run_start[0]) / 1000
    check(abs(seconds - 51 * TONE_S) < 0.05, 'the last tone lasted %.3f s, not 51 beeps' % seconds)
    check(TONE_DIVISOR - 8 <= run.channel2_max < TONE_DIVISOR,
          'PIT channel 2 counted from %d, not the divisor %d' % (run.channel2_max, TONE_DIVISOR))
    # The time of day over the whole lock run, five runs of tones among
    # pauses, against the RTC: behind by less than a tick and the period
    # under way at either end.
    ticks = run.lock_end[1] - run.lock_start[1]
    expected = (run.lock_end[0] - run.lock_start[0]) / 1000 * BIOS_TICKS_PER_S
    check(abs(ticks - expected) < 2, 'the time of day went on %d ticks in the lock run, not %.2f'
          % (ticks, expected))
    check_handed_back(run, config)
    return 'ERRORLEVEL 1; one tone of %.3f s at %.1f Hz; %d BIOS ticks in the run (%.2f by the RTC)' % (
        seconds, 1193182 / TONE_DIVISOR, ticks, expected)


def case_until_match(copies, config):
    """A copy written with --until-match starts a fresh lock after the alarm
    and ends only with the right password. Ctrl+Break (the BIOS's flag, its
    INT 1Bh and the key) at a prompt and, with a Ctrl+C, while the last
    beep sounds leave nothing for DOS to find once the program has ended."""
    keys = []
    for i in range(5):
        keys += [SNAP] + typed('wrong') + ([BREAK] if i == 2 else []) + [ENTER]
    keys += [SNAP] + typed(PASSWORD) + [ENTER, CTRL_C, BREAK]
    # On a VGA from 50 rows, which each lock run takes to 25 and gives back.
    setup = 'F' if config == 'vga' else ''
    run = copies.run(copies.configured(more=['--until-match']), keys, config, setup=setup)
    check(run.errorlevel == 0, 'ERRORLEVEL %d after five wrong passwords and the right one' % run.errorlevel)
    check(len(run.snaps) == 6, 'saw %d prompts of 6' % len(run.snaps))
    fresh = first_prompt_screen(copies.notice)
    for i, (_, screen) in enumerate(run.snaps):
        check(screen.cells == fresh, 'prompt %d is not a fresh notice screen' % (i + 1))
    check(run.final.cells == screen_of({}), 'the screen after the match is not blank')
    check(run.tone_starts == 6, 'the speaker went on %d times, not 6' % run.tone_starts)
    check(run.keys_waiting == 0, '%d keys left waiting for DOS' % run.keys_waiting)
    check(not run.break_flag, 'the BIOS\'s break flag is left set')
    if setup:
        check(run.final.rows == 50 and all(s.rows == 25 for _, s in run.snaps), 'the rows are not as found')
    check_handed_back(run, config)
    return 'a fresh lock after the alarm, ERRORLEVEL 0 after the password; no key and no break flag left'


def case_keys_at_hand_back(copies, config):
    """A Ctrl+C and a Ctrl+Break typed while the program gives the display
    back, after the right password (in its BIOS calls, a mode set among
    them, from 50 rows on a VGA): neither key nor the break flag is left
    for DOS."""
    keys = [SNAP] + typed(PASSWORD) + [ENTER, HAND_BACK, CTRL_C, BREAK]
    run = copies.run(copies.configured(), keys, config, setup='F' if config == 'vga' else '')
    check(run.errorlevel == 0, 'ERRORLEVEL %d after the right password' % run.errorlevel)
    check(run.keys_left == 0, '%d keys of the script were never typed' % run.keys_left)
    check(run.keys_waiting == 0, '%d keys left waiting for DOS' % run.keys_waiting)
    check(not run.break_flag, 'the BIOS\'s break flag is left set')
    check_handed_back(run, config)
    return 'Ctrl+C and Ctrl+Break in the hand-back\'s video calls: no key and no break flag left'


def tone_runs(rate, samples, gap_s=0.005):
    """The runs of sound in a recording, as (start, end) sample numbers.
    DOSBox records silence as a level, not as zero: a run is where the level
    keeps changing, with no still stretch longer than `gap_s`."""
    edges = [i for i in range(1, len(samples)) if abs(samples[i] - samples[i - 1]) > 1000]
    runs = []
    for edge in edges:
        if runs and edge - runs[-1][1] <= gap_s * rate:
            runs[-1][1] = edge
        else:
            runs.append([edge, edge])
    return runs


def pitch(rate, samples):
    """Cycles a second, from the crossings of the middle level upwards (with
    hysteresis, as DOSBox smooths the square wave's edges)."""
    low, high = min(samples), max(samples)
    middle, margin = (low + high) / 2, (high - low) / 4
    above, rises = samples[0] > middle, []
    for i, v in enumerate(samples):
        if above and v < middle - margin:
            above = False
        elif not above and v > middle + margin:
            above = True
            rises.append(i)
    return (len(rises) - 1) * rate / (rises[-1] - rises[0])


def case_alarm_recorded(copies, config):
    """The speaker as heard, recorded by DOSBox: four beeps, then one tone of
    the fifth and the alarm's 50 beeps, 12.6 s at 799.7 Hz without a gap."""
    keys = []
    for _ in range(5):
        keys += typed('wrong') + [ENTER]
    run = copies.run(copies.configured(), keys, config, record=True)
    check(run.errorlevel == 1, 'ERRORLEVEL %d after five wrong passwords; DOSBox said:\n%s'
          % (run.errorlevel, run.log))
    check(run.wave is not None, 'nothing was recorded:\n' + run.log)
    rate, samples = run.wave
    runs = tone_runs(rate, samples)
    check(len(runs) == 5, 'heard %d runs of sound, not 5: %s' % (
        len(runs), ['%.3f s' % ((b - a) / rate) for a, b in runs]))
    start, end = runs[-1]
    seconds = (end - start) / rate
    check(abs(seconds - 51 * TONE_S) < 0.03, 'the last tone lasted %.3f s' % seconds)
    hz = pitch(rate, samples[start:end])
    check(abs(hz - 1193182 / TONE_DIVISOR) < 0.5, 'the tone is %.2f Hz' % hz)
    return 'heard 4 beeps and one tone of %.3f s at %.2f Hz' % (seconds, hz)


def case_type_ahead(copies, config):
    """Every key typed before the first prompt is drawn: a wrong password,
    then the right one, both kept."""
    run = copies.run(copies.configured(), typed('wrong') + [ENTER] + typed(PASSWORD) + [ENTER], config)
    check(run.errorlevel == 0, 'ERRORLEVEL %d: the keys typed ahead were lost' % run.errorlevel)
    check(run.keys_left == 0, 'keys left untyped')
    return 'ERRORLEVEL 0 with both passwords typed ahead'


def refusal(run, message, errorlevel=2):
    check(run.errorlevel == errorlevel, 'ERRORLEVEL %d, not %d' % (run.errorlevel, errorlevel))
    check(run.output == message, 'the program wrote %r, not %r' % (run.output, message))
    if run.final is not None:
        check(not run.snaps and run.lock_start == (0, 0), 'the lock ran')
        check(run.ivt_after == run.ivt_before, 'the vector table changed')
    return 'ERRORLEVEL %d: %s' % (errorlevel, message.strip())


def case_no_password(copies, config):
    run = copies.run(open(copies.args.com, 'rb').read(), [], config)
    return refusal(run, 'This copy of Sentrik has no password set. Make a copy with one on Linux:\r\n'
                        '  sentrik --write-dos SENTRIK.COM\r\n')


def case_damaged_block(copies, config):
    """One bit flipped in the password state (1 to 0, "no password" were it
    taken at its word), the notice screen's text, the first instruction and
    the image check; two words changed so that a rotating sum would miss
    them, in the greeting and to turn until-the-match on: each is the
    refusal for damage."""
    damaged = []
    image = copies.configured()
    block = image.find(b'SntrkCf\x1a')
    greeting = image.find(b'please take no offence') & ~1
    until = block + 10  # the until-match byte, 0: a copy written without it
    until_add = 1 << 8 * (until & 1)
    # A word changed by D and the next by -(D rotated left by one) cancel
    # out in a sum that rotates by one bit for each word.
    places = {'password state': [(block + 9, 1, 'xor')], 'notice text': [(greeting, 1, 'xor')],
              'first instruction': [(0, 1, 'xor')], 'image check': [(len(image) - 1, 1, 'xor')],
              'greeting, with the next word': [(greeting, 1, 'add'), (greeting + 2, -2, 'add')],
              'until the match on, with the next word': [(until & ~1, until_add, 'add'),
                                                        ((until & ~1) + 2, -2 * until_add, 'add')]}
    for what, changes in places.items():
        spoilt = bytearray(image)
        for where, by, how in changes:
            if how == 'xor':
                spoilt[where] ^= by
            else:
                word = (int.from_bytes(spoilt[where:where + 2], 'little') + by) & 0xFFFF
                spoilt[where:where + 2] = word.to_bytes(2, 'little')
        run = copies.run(bytes(spoilt), [], config)
        try:
            damaged.append(refusal(run, 'This copy of Sentrik is damaged. Make a new copy on Linux:\r\n'
                                        '  sentrik --write-dos SENTRIK.COM\r\n'))
        except Failure as failure:
            raise Failure('%s damaged: %s' % (what, failure))
    return damaged[-1] + ' (%s each)' % ', '.join(places)


def case_dos1(copies, config):
    # DOS 1 knows no call 4Ch and ends the program with INT 20h, status 0;
    # DOSBox, which only reports version 1, takes the call.
    run = copies.run(copies.configured(), [], config, before=['ver set 1 0'])
    return refusal(run, 'Requires DOS #2.XX/3.XX\r\n')


DAMAGED = ('This copy of Sentrik is damaged. Make a new copy on Linux:\r\n'
           '  sentrik --write-dos SENTRIK.COM\r\n')
WHOLE_FILE_CHECKED = 195  # the bytes of start.S up to the end of its check of the file's length


WAY_OUT_SET = 18  # the bytes of start.S that make the PSP's first bytes an exit with 2
# Shorter still, a cut copy runs on into the memory past its end with the
# PSP's INT 20h in place: status 0, as any program cut so short would give.
SHORT_CUTS = (WAY_OUT_SET, WAY_OUT_SET + 2, 60, 120, 180, WHOLE_FILE_CHECKED - 1)


def cut_session(copies, config, image, alone, after_intact):
    """One session of case_cut: the copies cut to the lengths `alone`, then,
    if any, the intact copy and those cut to `after_intact`."""
    files, lines = {'INTACT.COM': image}, []
    for phase, lengths in (('A', alone), ('B', after_intact)):
        if phase == 'B' and lengths:
            lines += ['EATMEM.COM %d' % (len(image) // 1024 + 3), 'INTACT.COM > INTACT.TXT']
        for n in lengths:
            name = 'C%04d.COM' % n
            files[name] = image[:n]
            lines += ['%s >> %s.TXT' % (name, phase), 'if errorlevel 3 echo %s%d>> BAD.TXT' % (phase, n),
                      'if not errorlevel 2 echo %s%d>> BAD.TXT' % (phase, n)]
    files['CUTS.BAT'] = ('\r\n'.join(lines) + '\r\n').encode()
    # As fast as it goes on DOSBox 0.74; the WebAssembly DOSBox-X faults at
    # cycles=max.
    fast = dict(cycles='max') if copies.args.emulator == 'dosbox' else {}
    run = copies.run(open(copies.args.com, 'rb').read(), [], config, feed=False, **fast,
                     before=['call CUTS.BAT'], files=files, timeout=900)
    if after_intact:
        check('INTACT.TXT' in run.files, 'the batch did not run; DOSBox said:\n' + run.log[-2000:])
        check(run.files['INTACT.TXT'] == b'Program too big to fit in memory\r\n',
              'the intact copy said %r' % run.files['INTACT.TXT'])
    bad = run.files.get('BAD.TXT', b'').decode().split()
    check(not bad, 'cut copies that ended with another status than 2 (A alone, B after the intact '
          'copy): %s' % ' '.join(bad[:40]))
    for phase, lengths in (('A', alone), ('B', after_intact)):
        said = run.files.get(phase + '.TXT', b'')
        check(said == DAMAGED.encode() * len(lengths), 'cut copies (%s) said %d bytes, not the message %d '
              'times; the first other text at byte %d' % (phase, len(said), len(lengths), next(
                  (i for i in range(0, len(said), len(DAMAGED)) if said[i:i + len(DAMAGED)] != DAMAGED.encode()),
                  len(said))))


def case_cut(copies, config):
    """A copy cut to every length short of whole, in one session (on
    DOSBox 0.74; a sample of lengths in several in Node): first
    each alone, in growing order, so that the memory past each cut holds
    only what no copy left there; then once an intact copy has left its
    whole image in memory (refused for too little memory, after its
    checks), where even a cut inside the check runs on into the intact
    copy's code. From the end of the check of the file's length on, each
    says it is damaged and ends with 2. A shorter cut, alone, runs on into
    whatever memory holds: each of SHORT_CUTS, in a session of its own, ends
    with 2, stops the emulator (DOSBox stops at an illegal instruction, the
    WebAssembly DOSBox-X faults) or hangs, never ends with 0 or 1."""
    image = copies.configured()
    alone = range(WHOLE_FILE_CHECKED, len(image))
    after_intact = range(1, len(image))
    sessions = [(alone, after_intact)]
    if copies.args.emulator != 'dosbox':
        # In Node each program's start takes a turn of the event loop: every
        # length there would take an hour. DOSBox 0.74 runs them all. And
        # the WebAssembly DOSBox-X faults inside itself now and then in a
        # long session: short ones, each run again on a fault.
        alone = sorted(set(range(WHOLE_FILE_CHECKED, len(image), 97)) | {WHOLE_FILE_CHECKED, len(image) - 1})
        after_intact = sorted(set(range(1, len(image), 89)) | {WHOLE_FILE_CHECKED - 1, len(image) - 1})
        sessions = [(alone[i:i + 16], []) for i in range(0, len(alone), 16)] + \
                   [([], after_intact[i:i + 16]) for i in range(0, len(after_intact), 16)]
    for session in sessions:
        cut_session(copies, config, image, *session)
    for n in SHORT_CUTS:
        try:
            short = copies.run(image[:n], [], config, feed=False, timeout=10)
        except subprocess.TimeoutExpired:
            continue  # held in a loop of the memory it ran into: no prompt, no status
        except HarnessError as error:
            if EMULATOR_FAULT in str(error):
                continue  # the WebAssembly DOSBox-X stops at what it cannot run
            raise
        check(short.errorlevel in (2, -1), 'a copy cut to %d bytes ended with ERRORLEVEL %d'
              % (n, short.errorlevel))
    return ('%d cut lengths alone and %d after an intact copy refused with the message, ERRORLEVEL 2; '
            'cut to %s bytes alone, never 0 or 1' % (len(alone), len(after_intact),
                                                      ', '.join(map(str, SHORT_CUTS))))


def case_memory(copies, config):
    image = copies.configured()
    # Room for the file and its PSP, as DOSBox-X wants to load it at all,
    # and less than the program needs.
    run = copies.run(image, [], config, before=['EATMEM.COM %d' % (len(image) // 1024 + 3)])
    return refusal(run, 'Program too big to fit in memory\r\n')


def case_cpu(copies, config, variant):
    path = os.path.join(os.path.dirname(copies.args.com), variant)
    run = copies.run(open(path, 'rb').read(), [], config)
    return refusal(run, 'Sentrik needs an 80386 or later processor\r\n')


CASES = {
    'match': case_match,
    'line_editor': case_line_editor,
    'alarm': case_alarm,
    'type_ahead': case_type_ahead,
    'display_given_back': case_display_given_back,
    'any_screen': case_any_screen,
    'until_match': case_until_match,
    'keys_at_hand_back': case_keys_at_hand_back,
    'alarm_recorded': case_alarm_recorded,
    'no_password': case_no_password,
    'damaged_block': case_damaged_block,
    'dos1': case_dos1,
    'cut': case_cut,
    'memory': case_memory,
    'cpu_8086': lambda c, k: case_cpu(c, k, 'SENTRIK_AS_IF_8086.COM'),
    'cpu_286': lambda c, k: case_cpu(c, k, 'SENTRIK_AS_IF_286.COM'),
}


# What a back end cannot show, with the reason: such a test says so and
# ends as skipped (ctest's status 77), never passing in silence.
CANNOT_SHOW = {
    ('js-dosbox', 'alarm_recorded'): 'the package hands its sound to a browser\'s audio, not to a file here',
    ('js-dosbox-x', 'alarm_recorded'): 'the package hands its sound to a browser\'s audio, not to a file here',
}
SKIPPED = 77


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--sentrik', required=True)
    parser.add_argument('--com', required=True, help='the unconfigured SENTRIK.COM')
    parser.add_argument('--helpers', required=True)
    parser.add_argument('--table', required=True,
                        help='the line editor\'s table as JSON (line_editor_cases_json)')
    parser.add_argument('--notice', required=True, help='the notice screen, src/lock/tests/notice_screen.txt')
    parser.add_argument('--emulator', default='dosbox', choices=('dosbox', 'js-dosbox', 'js-dosbox-x'),
                        help='DOSBox 0.74, or a WebAssembly back end of the emulators package in Node')
    parser.add_argument('case', choices=CASES)
    parser.add_argument('config', choices=CONFIGS)
    args = parser.parse_args()
    if (args.emulator, args.case) in CANNOT_SHOW:
        print('not shown: %s on %s (%s): %s' % (args.case, args.config, args.emulator,
                                                CANNOT_SHOW[args.emulator, args.case]))
        return SKIPPED
    try:
        with tempfile.TemporaryDirectory(prefix='sentrik-dos-tests-') as work:
            said = CASES[args.case](Copies(args, work), args.config)
    except Failure as failure:
        print('FAIL %s on %s (%s): %s' % (args.case, args.config, args.emulator, failure))
        return 1
    except HarnessError as error:
        print('FAIL %s on %s, in the harness: %s' % (args.case, args.config, error))
        return 1
    print('ok %s on %s (%s): %s' % (args.case, args.config, args.emulator, said))
    return 0


if __name__ == '__main__':
    sys.exit(main())
