"""Runs a DOS program in DOSBox with no screen and no sound card, typing keys
into it with KEYFEED.COM and reading back with DUMP.COM what KEYFEED saw
(see helpers/keyfeed.S): the exit status, the screens at the prompts, the
last screen, the vector table and the PIT before and after, the speaker
gate and the BIOS time of day against an independent clock."""

import glob
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import wave
from dataclasses import dataclass, field

SNAP = 0xFFFF
DELAY = 0xFFFE
BREAK = 0xFFFD  # Ctrl+Break, as the BIOS makes it
HAND_BACK = 0xFFFC  # the rest typed at the first video call after the lock run
STABLE_MS = 30  # KEYFEED takes a screen once the cursor has shown this long
RTC_HZ = 1024
BIOS_TICKS_PER_S = 1193182 / 65536

NODE_RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'emulators', 'run_emulator.js')

# The WebAssembly DOSBox-X faults now and then inside itself, whatever the
# guest runs ("null function or function signature mismatch"), more often
# on a busy machine: such a session is run again from the start after a
# pause, at most this often in all.
EMULATOR_FAULT = 'RuntimeError: null function'
EMULATOR_TRIES = 5
EMULATOR_PAUSE_S = 2

RECORD_HEADER = 128
IVT_SIZE = 1024
MAX_SNAPS = 12
SNAP_SIZE = 4008
RECORD_SIZE = RECORD_HEADER + IVT_SIZE + MAX_SNAPS * SNAP_SIZE


@dataclass
class Screen:
    cells: bytes  # 4000 bytes: character, attribute
    cursor: tuple  # (row, column), from 1
    mode: int = 3  # the BIOS's video mode
    rows: int = 25  # as the BIOS data area says (EGA and VGA; 25 where it says 0)

    def char(self, row, column):
        return self.cells[((row - 1) * 80 + column - 1) * 2]

    def attribute(self, row, column):
        return self.cells[((row - 1) * 80 + column - 1) * 2 + 1]

    def row_text(self, row):
        return bytes(self.cells[(row - 1) * 160:row * 160:2]).decode('cp437')


@dataclass
class Run:
    errorlevel: int
    output: str  # what the program wrote to standard output
    snaps: list = field(default_factory=list)  # (ms, Screen) at each prompt
    final: Screen = None
    ivt_before: bytes = b''
    ivt_after: bytes = b''
    pit_max_before: int = 0
    pit_max_after: int = 0
    shape_before: int = 0
    shape_after: int = 0
    palette_before: bytes = b''
    palette_after: bytes = b''
    lock_start: tuple = (0, 0)  # (ms, BIOS ticks)
    lock_end: tuple = (0, 0)
    tone_first: tuple = (0, 0)
    tone_last: tuple = (0, 0)
    tone_ms: float = 0
    tone_starts: int = 0  # times the speaker gate opened during the lock run
    last_run_start: tuple = (0, 0)  # when the speaker last went on
    channel2_max: int = 0  # the largest count of PIT channel 2 while it sounded
    keys_left: int = 0
    key_buffer: bytes = b''  # the BIOS keyboard buffer's 16 slots after the program
    keys_waiting: int = 0  # in that buffer after the program
    break_flag: bool = False  # the BIOS's Ctrl+Break flag after the program
    log: str = ''
    wave: tuple = None  # (rate, samples of the first channel) when recorded
    files: dict = field(default_factory=dict)  # drive C's files after the run, by name


def _cursor(word):
    return ((word >> 8) + 1, (word & 0xFF) + 1)


def _parse(blob):
    r = blob[:RECORD_SIZE]
    rtc, phase, nsnaps, starts = struct.unpack_from('<IBBH', r, 0)
    pairs = struct.unpack_from('<8I', r, 8)
    tone_ms, pit_max, left, shape = struct.unpack_from('<IHHH', r, 40)
    run = Run(errorlevel=-1, output='')
    run.lock_start, run.lock_end = (pairs[0] * 1000 / RTC_HZ, pairs[1]), (pairs[2] * 1000 / RTC_HZ, pairs[3])
    run.tone_first, run.tone_last = (pairs[4] * 1000 / RTC_HZ, pairs[5]), (pairs[6] * 1000 / RTC_HZ, pairs[7])
    run.tone_ms = tone_ms * 1000 / RTC_HZ
    run.tone_starts = starts
    run.pit_max_before = pit_max
    run.keys_left = left
    run.shape_before = shape
    run.palette_before = r[50:67]
    start_rtc, start_ticks, ch2 = struct.unpack_from('<IIH', r, 68)
    run.last_run_start = (start_rtc * 1000 / RTC_HZ, start_ticks)
    run.channel2_max = ch2
    run.ivt_before = r[RECORD_HEADER:RECORD_HEADER + IVT_SIZE]
    for i in range(nsnaps):
        at = RECORD_HEADER + IVT_SIZE + i * SNAP_SIZE
        ms, cursor, mode, last_row = struct.unpack_from('<IHBB', r, at)
        run.snaps.append((ms * 1000 / RTC_HZ, Screen(r[at + 8:at + 8 + 4000], _cursor(cursor), mode,
                                                     last_row + 1 if last_row else 25)))
    a = blob[RECORD_SIZE:]
    run.ivt_after = a[:1024]
    cells = a[1024:5024]
    cursor, shape, pit_max, ticks = struct.unpack_from('<HHHI', a, 5024)
    mode, last_row, head, tail, flag = struct.unpack_from('<B32xBHHB', a, 5051)
    run.final = Screen(cells, _cursor(cursor), mode, last_row + 1 if last_row else 25)
    run.shape_after = shape
    run.pit_max_after = pit_max
    run.palette_after = a[5034:5051]
    run.key_buffer = a[5052:5084]
    run.keys_waiting = (tail - head) % 32 // 2
    run.break_flag = bool(flag & 0x80)
    return run


_ERRORLEVELS = """\
if errorlevel 3 goto e3
if errorlevel 2 goto e2
if errorlevel 1 goto e1
echo 0> EL.TXT
goto done
:e3
echo 3> EL.TXT
goto done
:e2
echo 2> EL.TXT
goto done
:e1
echo 1> EL.TXT
:done
"""


class HarnessError(Exception):
    """A step of the harness itself failed: the run says nothing of the
    program under test."""


DISPLAY_WAIT_S = 60  # Xvfb and DOSBox start slowly beside QEMU guests on 2 cores
WINDOW_WAIT_S = 60


def _x_server_answers(number):
    """True once the X server on display `number` accepts a client: its reply
    to the connection setup (no authorisation, as DOSBox connects) says so."""
    setup = b'l\0' + struct.pack('<HHHH', 11, 0, 0, 0) + b'\0\0'
    try:
        with socket.socket(socket.AF_UNIX) as s:
            s.settimeout(5)
            s.connect('/tmp/.X11-unix/X' + number)
            s.sendall(setup)
            reply = s.recv(8)
    except OSError:
        return False
    if reply[:1] in (b'\0', b'\2'):
        raise HarnessError('the X server on :%s refuses clients (setup reply %d)' % (number, reply[0]))
    return reply[:1] == b'\1'


class _Display:
    """An Xvfb of our own, for DOSBox's window when the sound is recorded:
    its wave recorder is started by a key (Ctrl+F6) in that window."""

    def __enter__(self):
        self.said = tempfile.TemporaryFile()  # not a pipe, which would stop the server once full
        read, write = os.pipe()
        # -noreset: an X server resets when its last client leaves, and one
        # that connects during the reset (DOSBox, after the probe below) is
        # refused.
        self.server = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '800x600x24',
                                        '-nolisten', 'tcp', '-noreset'], pass_fds=(write,),
                                       stdout=subprocess.DEVNULL, stderr=self.said)
        os.close(write)
        try:
            with os.fdopen(read) as f:
                number = f.readline().strip()
            if not number.isdigit():
                raise HarnessError('Xvfb named no display: ' + self._said())
            self.name = ':' + number
            deadline = time.monotonic() + DISPLAY_WAIT_S
            while not _x_server_answers(number):
                if self.server.poll() is not None:
                    raise HarnessError('Xvfb on %s ended before it answered: %s' % (self.name, self._said()))
                if time.monotonic() > deadline:
                    raise HarnessError('Xvfb on %s did not answer in %d s' % (self.name, DISPLAY_WAIT_S))
                time.sleep(0.05)
        except BaseException:
            self.__exit__()
            raise
        return self

    def _said(self):
        self.said.seek(0)
        return self.said.read().decode(errors='replace').strip() or '(nothing)'

    def __exit__(self, *_):
        self.server.terminate()
        self.server.wait()
        self.said.close()


def _start_recording(display, dosbox, captures):
    """Ctrl+F6 in DOSBox's window until its recorder has made a file: the
    window takes keys only a while after it shows. Then a key ends the
    PAUSE that holds the DOS side until the recorder runs."""
    env = dict(os.environ, DISPLAY=display)
    deadline = time.monotonic() + WINDOW_WAIT_S
    window = None
    while time.monotonic() < deadline:
        if dosbox.poll() is not None:
            raise HarnessError('DOSBox ended before its window showed')
        found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', 'DOSBox'], env=env,
                               capture_output=True, text=True)
        if not found.stdout.split():
            time.sleep(0.05)
            continue
        window = found.stdout.split()[0]
        # The click gives the window the keyboard; there is no window manager.
        subprocess.run(['xdotool', 'mousemove', '--window', window, '100', '100', 'click', '1'], env=env)
        subprocess.run(['xdotool', 'windowfocus', '--sync', window], env=env)
        subprocess.run(['xdotool', 'key', '--delay', '100', 'ctrl+F6'], env=env)
        for _ in range(10):
            if glob.glob(os.path.join(captures, '*.wav')):
                subprocess.run(['xdotool', 'key', '--delay', '100', 'space'], env=env)
                return
            time.sleep(0.05)
    if window is None:
        raise HarnessError('DOSBox showed no window on %s in %d s' % (display, WINDOW_WAIT_S))
    raise HarnessError('Ctrl+F6 in DOSBox\'s window made no recording in %d s' % WINDOW_WAIT_S)


def run_dos(program, helpers, keys=(), machine='svga_s3', environment=None, before=(),
            feed=True, timeout=90, cycles=None, memsize=None, extra_conf='', record=False, setup='',
            files=None, emulator='dosbox'):
    """Runs `program` (bytes of a .COM) as PROGRAM.COM. `keys` are 16-bit
    words for KEYFEED; `before` are DOS commands run first; `environment`
    holds variables set with SET. With `record`, DOSBox runs in a window of
    its own X server and its speaker is recorded from before KEYFEED starts;
    a step of that which fails raises HarnessError. `setup` is
    what SETUP.COM changes before KEYFEED notes the display as found;
    `files` more files for drive C (name: bytes), read back once run.
    `emulator` is DOSBox 0.74 ('dosbox') or a WebAssembly back end of the
    emulators package, headless in Node ('js-dosbox', 'js-dosbox-x')."""
    in_node = emulator != 'dosbox'
    if in_node and record:
        raise HarnessError('%s records no sound here' % emulator)
    work = tempfile.mkdtemp(prefix='sentrik-dosbox-')
    try:
        drive = os.path.join(work, 'c')
        os.mkdir(drive)
        with open(os.path.join(drive, 'PROGRAM.COM'), 'wb') as f:
            f.write(program)
        for name in ('KEYFEED.COM', 'DUMP.COM', 'EATMEM.COM', 'SETUP.COM'):
            shutil.copy(os.path.join(helpers, name), drive)
        for name, contents in (files or {}).items():
            with open(os.path.join(drive, name), 'wb') as f:
                f.write(contents)
        with open(os.path.join(drive, 'KEYS.BIN'), 'wb') as f:
            f.write(struct.pack('<%dH' % len(keys), *keys))
        # In Node the package lays drive C's files in its own folder.
        lines = ['@echo off', 'mount c .' if in_node else 'mount c "%s"' % drive, 'c:']
        for name, value in (environment or {}).items():
            lines.append('set %s=%s' % (name, value))
        if setup:
            lines.append('SETUP.COM ' + setup)
        if record:
            lines.append('pause')  # until the recorder runs: the harness then types a key
        if feed:
            lines.append('KEYFEED.COM')
        lines += list(before)
        lines.append('PROGRAM.COM > OUT.TXT')
        lines.append(_ERRORLEVELS.rstrip('\n'))
        if feed:
            lines.append('DUMP.COM')
        lines += ['echo done> DONE.TXT', 'echo SENTRIK-SESSION-END'] if in_node else ['exit']
        cpu = '[cpu]\ncycles=%s\n' % cycles if cycles else ''
        mem = 'memsize=%d\n' % memsize if memsize else ''
        captures = os.path.join(work, 'captures')
        os.mkdir(captures)
        conf = ('[sdl]\nfullscreen=false\n[dosbox]\nmachine=%s\ncaptures=%s\n%s%s'
                '[mixer]\nnosound=%s\nrate=44100\n[speaker]\npcspeaker=true\npcrate=44100\n'
                '%s[autoexec]\n%s\n') % (machine, captures, mem, extra_conf, 'false' if record else 'true',
                                          cpu, '\n'.join(lines))
        conf_path = os.path.join(work, 'dosbox.conf')
        with open(conf_path, 'w') as f:
            f.write(conf)
        env = dict(os.environ, SDL_AUDIODRIVER='dummy', HOME=work)
        command = ['dosbox', '-conf', conf_path, '-noconsole']
        if in_node:
            for _ in range(EMULATOR_TRIES):
                done = subprocess.run(['node', NODE_RUNNER, emulator[3:], work, str(timeout)], cwd=work,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                log = done.stdout.decode(errors='replace')
                if done.returncode == 0 or EMULATOR_FAULT not in log:
                    break
                time.sleep(EMULATOR_PAUSE_S)
            if done.returncode == 124:
                raise subprocess.TimeoutExpired(emulator, timeout, output=log)
            if done.returncode != 0:
                raise HarnessError('%s did not run: %s' % (emulator, log[-2000:]))
        elif record:
            # Only X11: another driver (text through libcaca) cannot be recorded.
            env['SDL_VIDEODRIVER'] = 'x11'
            with _Display() as display:
                env['DISPLAY'] = display.name
                dosbox = subprocess.Popen(command, cwd=work, env=env, stdin=subprocess.DEVNULL,
                                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                try:
                    _start_recording(display.name, dosbox, captures)
                except HarnessError as error:
                    dosbox.kill()
                    said = dosbox.communicate()[0].decode(errors='replace')
                    raise HarnessError('%s; DOSBox said:\n%s' % (error, said)) from None
                log = dosbox.communicate(timeout=timeout)[0].decode(errors='replace')
        else:
            env['SDL_VIDEODRIVER'] = 'dummy'
            done = subprocess.run(command, cwd=work, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
            log = done.stdout.decode(errors='replace')
        result_path = os.path.join(drive, 'RESULT.BIN')
        if feed and os.path.exists(result_path):
            with open(result_path, 'rb') as f:
                run = _parse(f.read())
        else:
            run = Run(errorlevel=-1, output='')
        run.log = log
        for path in glob.glob(os.path.join(captures, '*.wav')):
            with wave.open(path) as w:
                frames = w.readframes(w.getnframes())
                channels = w.getnchannels()
                samples = struct.unpack('<%dh' % (len(frames) // 2), frames)[::channels]
                run.wave = (w.getframerate(), samples)
        run.files = {name: open(os.path.join(drive, name), 'rb').read() for name in os.listdir(drive)}
        el_path = os.path.join(drive, 'EL.TXT')
        if os.path.exists(el_path):
            run.errorlevel = int(open(el_path).read().strip())
        out_path = os.path.join(drive, 'OUT.TXT')
        if os.path.exists(out_path):
            run.output = open(out_path, 'rb').read().decode('cp437')
        return run
    finally:
        shutil.rmtree(work, ignore_errors=True)
