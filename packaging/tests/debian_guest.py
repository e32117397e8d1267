"""The guest of the Debian package test: QEMU (TCG) booting the guest's disk
with systemd as PID 1, its root shell on the serial line and QEMU's monitor
(QMP) for the keyboard and sleep. Used by debian_guest_test.py."""

import json
import os
import re
import socket
import subprocess
import time


class GuestError(Exception):
    pass


# QMP's key codes for the characters the tests type.
_SHIFTED = {"!": "1", "@": "2", "#": "3", "$": "4", "%": "5", "^": "6", "&": "7", "*": "8",
            "(": "9", ")": "0", "_": "minus", "+": "equal"}
_PLAIN = {"-": "minus", "=": "equal", " ": "spc", ".": "dot", ",": "comma", "/": "slash",
          "\n": "ret"}


def key_codes(char):
    """The qcodes that type `char` on a US keyboard, modifiers first."""
    if char.isascii() and char.isalpha():
        return ["shift", char.lower()] if char.isupper() else [char]
    if char.isdigit():
        return [char]
    if char in _PLAIN:
        return [_PLAIN[char]]
    if char in _SHIFTED:
        return ["shift", _SHIFTED[char]]
    raise GuestError(f"no key types {char!r}")


class Guest:
    def __init__(self, guest_dir, packages_image, work):
        self.work = work
        self.serial_path = os.path.join(work, "serial.sock")
        self.qmp_path = os.path.join(work, "qmp.sock")
        self.console_log = open(os.path.join(work, "serial.log"), "wb")
        command = [
            "qemu-system-x86_64", "-machine", "pc,accel=tcg", "-cpu", "max", "-smp", "2", "-m", "1536",
            "-global", "PIIX4_PM.disable_s3=0", "-nodefaults", "-no-reboot",
            "-kernel", os.path.join(guest_dir, "vmlinuz"), "-initrd", os.path.join(guest_dir, "initrd.img"),
            "-append", "root=/dev/vda rw console=tty0 console=ttyS0,115200 quiet loglevel=3 "
                       "systemd.show_status=0 net.ifnames=0",
            # The cached disk is never written: the guest's writes go to a
            # scratch file of QEMU's.
            "-drive", f"file={os.path.join(guest_dir, 'disk.raw')},format=raw,if=virtio,snapshot=on",
            "-drive", f"file={packages_image},format=raw,if=virtio,readonly=on",
            "-vga", "std", "-display", "none", "-nic", "none",
            "-chardev", f"socket,id=s0,path={self.serial_path},server=on,wait=off", "-serial", "chardev:s0",
            "-qmp", f"unix:{self.qmp_path},server=on,wait=off",
        ]
        self.qemu = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=open(os.path.join(work, "qemu.log"), "wb"),
                                     stderr=subprocess.STDOUT)
        self.serial = self._connect(self.serial_path)
        self.qmp = self._connect(self.qmp_path)
        self.qmp_buffer = b""
        self._qmp_read_reply(greeting=True)
        self.monitor("qmp_capabilities")
        self.buffer = b""
        self.tag = 0

    def _connect(self, path):
        deadline = time.monotonic() + 30
        while True:
            if self.qemu.poll() is not None:
                raise GuestError(f"QEMU ended with status {self.qemu.returncode} (see qemu.log)")
            try:
                sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                sock.connect(path)
                return sock
            except OSError:
                sock.close()
                if time.monotonic() > deadline:
                    raise GuestError(f"QEMU's socket {path} never opened")
                time.sleep(0.1)

    # The monitor.
    def _qmp_read_reply(self, greeting=False):
        self.qmp.settimeout(60)
        while True:
            while b"\n" not in self.qmp_buffer:
                got = self.qmp.recv(65536)
                if not got:
                    raise GuestError("QMP closed")
                self.qmp_buffer += got
            line, self.qmp_buffer = self.qmp_buffer.split(b"\n", 1)
            message = json.loads(line)
            if greeting and "QMP" in message:
                return message
            if "event" in message:
                continue
            if "error" in message:
                raise GuestError(f"QMP: {message['error']}")
            if "return" in message:
                return message["return"]

    def monitor(self, command, **arguments):
        request = {"execute": command}
        if arguments:
            request["arguments"] = arguments
        self.qmp.sendall(json.dumps(request).encode() + b"\n")
        return self._qmp_read_reply()

    def type_text(self, text):
        """Typed at the guest's keyboard, one key at a time."""
        for char in text:
            keys = [{"type": "qcode", "data": code} for code in key_codes(char)]
            self.monitor("send-key", keys=keys, **{"hold-time": 40})
            time.sleep(0.08)

    # The serial shell.
    def _read_until(self, pattern, timeout):
        deadline = time.monotonic() + timeout
        regex = re.compile(pattern)
        while True:
            found = regex.search(self.buffer)
            if found:
                before = self.buffer[:found.start()]
                self.buffer = self.buffer[found.end():]
                return before, found
            left = deadline - time.monotonic()
            if left <= 0:
                raise GuestError(f"no {pattern!r} on the serial line within {timeout} s; last: "
                                 f"{self.buffer[-400:].decode(errors='replace')!r}")
            if self.qemu.poll() is not None:
                raise GuestError(f"QEMU ended with status {self.qemu.returncode}")
            self.serial.settimeout(min(left, 1.0))
            try:
                got = self.serial.recv(65536)
            except socket.timeout:
                continue
            if not got:
                raise GuestError("the serial line closed")
            self.console_log.write(got)
            self.console_log.flush()
            self.buffer += got

    def wait_for_shell(self, timeout):
        """The root shell on ttyS0, with its echo off."""
        deadline = time.monotonic() + timeout
        while True:
            self.serial.sendall(b"\n")
            try:
                self._read_until(rb"# $", 5)
                break
            except GuestError:
                if time.monotonic() > deadline:
                    raise
        self.serial.sendall(b"stty -echo cols 200; PS1=\n")
        self.run("true")

    def resync(self, timeout):
        """The shell answering again (after a wake-up, whose first bytes
        the serial line may drop)."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                # Ctrl+C drops a half line the shell holds: a command whose
                # quote was lost would leave it waiting for the rest forever.
                self.serial.sendall(b"\x03")
                time.sleep(0.2)
                self.run("true", timeout=5)
                return
            except GuestError:
                if time.monotonic() > deadline:
                    raise

    def run(self, command, timeout=60, check=True):
        """Runs `command` in the root shell: its output and status."""
        self.tag += 1
        tag = f"{self.tag}"
        self.buffer = b""
        self.serial.sendall(f'{command}; echo "@@""{tag}" $?\n'.encode())
        before, found = self._read_until(rb"@@" + tag.encode() + rb" (\d+)\r?\n", timeout)
        status = int(found.group(1))
        output = before.decode(errors="replace").replace("\r", "")
        if check and status != 0:
            raise GuestError(f"{command!r} ended with status {status}: {output.strip()}")
        return output.strip(), status

    def out(self, command, timeout=60):
        return self.run(command, timeout)[0]

    def wait(self, command, what, timeout=60):
        """Until `command` succeeds; its output."""
        deadline = time.monotonic() + timeout
        while True:
            output, status = self.run(command, check=False)
            if status == 0:
                return output
            if time.monotonic() > deadline:
                raise GuestError(f"{what}: not within {timeout} s ({command!r}: {output})")
            time.sleep(0.5)

    def stop(self):
        if self.qemu.poll() is None:
            self.qemu.kill()
            self.qemu.wait()
        self.console_log.close()
