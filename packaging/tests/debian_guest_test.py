#!/usr/bin/env python3
"""The Debian package's whole life on a real Debian system: the package this
build makes, installed with apt in a guest of this host's release booted
with systemd as PID 1 (debian_guest_root.sh makes it, debian_guest.py runs
it), driven over its serial root shell and QMP. The user ann is logged in
on tty1; the follower, enabled by the admin, locks with her account's
password (pam_unix).

Usage: debian_guest_test.py BUILD_DIR VERSION SOURCE_DIR CACHE_DIR
Exits 77 (skipped) where no guest can be made or booted here."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from debian_guest import Guest, GuestError  # noqa: E402

PASSWORD = "Open-Sesame42"  # ann's, as debian_guest_root.sh sets it
FOLLOWER = "sentrik-follow-logind.service"
SLEEP_UNIT = "sentrik-lock.service"
UNITS = f"{FOLLOWER} {SLEEP_UNIT}"


def skip(why):
    print(f"skipped: {why}")
    sys.exit(77)


def fail(why):
    raise GuestError(why)


def check(condition, why):
    if not condition:
        fail(why)


def say(line):
    print(f"ok: {line}", flush=True)


def make_packages(build, version, work):
    """The build's package, and the same repacked as a higher version."""
    subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
                    "-B", os.path.join(work, "package")], cwd=work, check=True, stdout=subprocess.DEVNULL)
    built = [name for name in os.listdir(os.path.join(work, "package")) if name.endswith(".deb")]
    check(len(built) == 1, f"cpack made {built}")
    packages = os.path.join(work, "packages")
    os.mkdir(packages)
    first = os.path.join(packages, "sentrik_old.deb")
    shutil.copy(os.path.join(work, "package", built[0]), first)
    tree = os.path.join(work, "repack")
    subprocess.run(["dpkg-deb", "-R", first, tree], check=True)
    control = os.path.join(tree, "DEBIAN", "control")
    with open(control) as f:
        text = f.read()
    check(f"\nVersion: {version}\n" in text, f"the package's version is not {version}")
    with open(control, "w") as f:
        f.write(text.replace(f"\nVersion: {version}\n", f"\nVersion: {version}+upgrade1\n"))
    subprocess.run(["dpkg-deb", "--root-owner-group", "-b", tree, os.path.join(packages, "sentrik_new.deb")],
                   check=True, stdout=subprocess.DEVNULL)
    image = os.path.join(work, "packages.img")
    with open(image, "wb") as f:
        f.truncate(64 << 20)
    subprocess.run(["mkfs.ext4", "-q", "-F", "-d", packages, image], check=True)
    return first, image


class Test:
    def __init__(self, guest):
        self.g = guest
        self.lock_console = None

    # What the guest says.
    def journal(self, arguments):
        return self.g.out(f"journalctl --no-pager -q -o cat {arguments}")

    def follower_pid(self):
        return int(self.g.out(f"systemctl show -p MainPID --value {FOLLOWER}"))

    def system_clean(self, what):
        failed = self.g.out("systemctl list-units --failed --no-legend --plain")
        state, _ = self.g.run("systemctl is-system-running", check=False)
        check(failed == "" and state == "running", f"{what}: the system reads {state}, failed units: {failed}")

    def ann_session(self):
        """The session of ann on tty1 (loginctl: SESSION UID USER SEAT TTY)."""
        for line in self.g.out("loginctl list-sessions --no-legend").splitlines():
            fields = line.split()
            if len(fields) == 5 and fields[2] == "ann" and fields[4] == "tty1":
                return fields[0]
        fail("ann has no session on tty1")

    def lock_shown(self, timeout=60):
        """Waits for the lock on a console of its own: the console's number."""
        shown = self.g.wait("n=$(fgconsole) && [ \"$n\" != 1 ] && grep -q 'Welcome To' /dev/vcs$n && echo $n",
                            "the lock shown", timeout)
        return int(shown)

    def unlocked(self, timeout=60):
        self.g.wait("[ \"$(fgconsole)\" = 1 ] && [ ! -e /run/sentrik-machine.state ]",
                    "tty1 given back", timeout)

    def lock_session(self):
        started = time.monotonic()
        self.g.out(f"loginctl lock-session {self.ann_session()}")
        console = self.lock_shown()
        return console, time.monotonic() - started

    def guard_pid(self):
        return int(self.g.out("cat /run/sentrik-machine.lock"))

    def type_password(self, password):
        self.g.type_text(password + "\n")

    def recover(self):
        """After a failed step: the shell answering, tty1 in front and no
        lock shown, as the next step expects."""
        self.g.resync(30)
        if self.g.run("test -e /run/sentrik-machine.state", check=False)[1] == 0:
            self.type_password(PASSWORD)
            self.g.run("for i in $(seq 20); do [ -e /run/sentrik-machine.state ] || break; sleep 0.5; done",
                       check=False)
        self.g.run("chvt 1; systemctl reset-failed", check=False)

    # The steps, in order.
    def install(self):
        self.g.out("mountpoint -q /mnt || mount -o ro /dev/vdb /mnt")
        self.g.out("apt-get install -y /mnt/sentrik_old.deb >/tmp/apt.log 2>&1 || "
                   "{ cat /tmp/apt.log; false; }", timeout=180)
        for unit in UNITS.split():
            self.g.out(f"systemd-analyze verify --man=no /usr/lib/systemd/system/{unit}")
            enabled, _ = self.g.run(f"systemctl is-enabled {unit}", check=False)
            check(enabled == "disabled", f"{unit} is {enabled} after install, not disabled")
            load = self.g.out(f"systemctl show -p LoadState,LoadError {unit}")
            check(sorted(load.splitlines()) == ["LoadError=", "LoadState=loaded"], f"{unit} after install: {load}")
        say("installed with apt: both units verify, loaded, disabled")

    def follow(self):
        self.g.out(f"systemctl enable --now {FOLLOWER} 2>/dev/null")
        self.g.wait(f"journalctl -q -o cat -u {FOLLOWER} | grep -q 'following logind'", "the follower started")
        say(f"the follower follows logind; ann's session is {self.ann_session()}")

    def lock_with_account(self):
        # As ann herself, at her shell on tty1: no root needed.
        self.g.out("[ \"$(fgconsole)\" = 1 ]")
        started = time.monotonic()
        self.g.type_text("loginctl lock-session\n")
        console = self.lock_shown()
        took = time.monotonic() - started
        self.lock_console = console
        record = self.journal("-t sentrik")
        check("ann on tty1: the start-up trial of the account's password" in record,
              f"no record of the start-up trial: {record}")
        pam_before = self.g.out("journalctl -q -o cat | grep -c 'pam_unix(sentrik:auth): authentication failure' || true")
        self.type_password("wrong")
        self.g.wait("journalctl -q -o cat -t sentrik | grep -q 'attempt 1: wrong password'",
                    "the wrong password counted")
        pam_after = self.g.out("journalctl -q -o cat | grep -c 'pam_unix(sentrik:auth): authentication failure' || true")
        check(int(pam_after) == int(pam_before) + 1,
              f"pam_unix logged {pam_before} failures before the wrong password and {pam_after} after")
        say(f"ann's loginctl lock-session locked on tty{console} in {took:.1f} s (typing it included); "
            "the trial is recorded as one, "
            "the wrong password counted by Sentrik and by pam_unix")

    def logind_restart(self):
        pid = self.follower_pid()
        self.g.out("systemctl restart systemd-logind")
        self.g.wait(f"journalctl -q -o cat -u {FOLLOWER} | grep -c 'logind is on the system bus' | grep -qx '[1-9]'",
                    "the follower saw logind back", 30)
        check(self.follower_pid() == pid, "the follower was restarted with systemd-logind")
        check(self.lock_shown(5) == self.lock_console, "the lock went with systemd-logind's restart")
        say("systemd-logind restarted: the follower follows it again, the lock stays")

    def upgrade(self):
        old_follower = self.follower_pid()
        guard = self.guard_pid()
        self.g.out("apt-get install -y /mnt/sentrik_new.deb >/tmp/apt.log 2>&1 || "
                   "{ cat /tmp/apt.log; false; }", timeout=180)
        new_follower = self.g.wait(f"p=$(systemctl show -p MainPID --value {FOLLOWER}) && [ \"$p\" != 0 ] && "
                                   f"[ \"$p\" != {old_follower} ] && echo $p", "the follower restarted", 30)
        exe = self.g.out(f"readlink /proc/{new_follower}/exe")
        check(exe == "/usr/bin/sentrik", f"the restarted follower runs {exe}")
        check(self.g.out(f"systemctl is-enabled {FOLLOWER}") == "enabled", "the upgrade disabled the follower")
        check(self.guard_pid() == guard and self.g.run(f"kill -0 {guard}", check=False)[1] == 0,
              "the guard did not outlive the upgrade")
        check(self.lock_shown(5) == self.lock_console, "the upgrade ended the lock")
        self.type_password(PASSWORD)
        self.unlocked()
        record = self.journal("-t sentrik")
        check("attempt 2: unlocked" in record, f"no unlock in the record: {record}")
        say("an upgrade restarted the follower from the new program; the lock shown stayed, "
            "and ann's password gave tty1 back")

    def lock_that_locks_nothing(self):
        # No one logged in at the console in front and no /etc/sentrik.conf:
        # the guard refuses.
        session = self.ann_session()
        self.g.out("chvt 2")
        self.g.out(f"loginctl lock-session {session}")
        self.g.wait(f"journalctl -q -o cat -p warning -u {FOLLOWER} | grep -q 'no lock was started (status 2)'",
                    "a warning for the Lock that locked nothing", 30)
        self.g.out("chvt 1")
        say("a Lock that locked nothing is in journalctl -p warning")

    def stop_sleep_unit(self):
        self.g.out(f"systemctl start {SLEEP_UNIT}", timeout=60)
        self.lock_shown(10)
        self.g.out(f"systemctl stop {SLEEP_UNIT}")
        self.unlocked(20)
        self.system_clean(f"systemctl stop {SLEEP_UNIT}")
        warnings = self.journal("-t sentrik -p warning")
        check("ended by SIGTERM from pid 1 (systemd) without the password" in warnings,
              f"no warning for the machine given back: {warnings}")
        say(f"systemctl stop {SLEEP_UNIT} gave the machine back: no failed unit, a warning naming systemd")

    def sleep_while_locked(self):
        self.lock_session()
        self.g.out(f"systemctl start {SLEEP_UNIT}")
        self.system_clean(f"{SLEEP_UNIT} started on a locked machine")
        self.type_password(PASSWORD)
        self.unlocked()
        # A refusal of another kind stays a failure: no one at the console
        # in front, and no /etc/sentrik.conf.
        self.g.out("chvt 2")
        self.g.run(f"systemctl start {SLEEP_UNIT}", check=False)
        failed, _ = self.g.run(f"systemctl is-failed {SLEEP_UNIT}", check=False)
        check(failed == "failed", f"{SLEEP_UNIT} refused with no password to lock with is {failed}, not failed")
        self.g.out(f"chvt 1 && systemctl reset-failed {SLEEP_UNIT}")
        say(f"{SLEEP_UNIT} on a machine locked already ends clean; a refusal of another kind stays a failure")

    def suspend(self):
        self.g.out(f"systemctl enable {SLEEP_UNIT} 2>/dev/null")
        self.g.serial.sendall(b"systemctl suspend\n")
        deadline = time.monotonic() + 60
        while self.g.monitor("query-status")["status"] != "suspended":
            check(time.monotonic() < deadline, "the guest never slept")
            time.sleep(0.5)
        self.g.monitor("system_wakeup")
        self.g.resync(60)
        order = self.g.out("journalctl -q -o cat -b --no-pager -g 'PM: suspend entry|locked; '")
        lines = order.splitlines()
        check(len(lines) >= 2 and "PM: suspend entry" in lines[-1] and "locked; " in lines[-2],
              f"the lock was not shown before the sleep: {order}")
        self.lock_shown(10)
        self.type_password(PASSWORD)
        self.unlocked()
        self.g.out(f"systemctl disable {SLEEP_UNIT} 2>/dev/null")
        self.system_clean("after a sleep and the password")
        say("suspended and woken: the lock was shown before the sleep, and after the wake-up")

    def follower_deaths(self):
        for _ in range(6):
            pid = self.g.wait(f"p=$(systemctl show -p MainPID --value {FOLLOWER}) && [ \"$p\" != 0 ] && echo $p",
                              "the follower back", 10)
            self.g.out(f"kill -KILL {pid}")
            self.g.wait(f"[ \"$(systemctl show -p MainPID --value {FOLLOWER})\" != {pid} ]", "the follower gone", 10)
        self.g.wait(f"systemctl is-active {FOLLOWER}", "the follower back after six deaths", 15)
        say("killed six times in a row, the follower is started again")

    def kill_follower_while_locked(self):
        given_back = "ended by SIGTERM from pid 1 (systemd) without the password"
        before = self.journal("-t sentrik -p warning").count(given_back)
        self.lock_session()
        self.g.out(f"systemctl kill {FOLLOWER}")
        self.unlocked(20)
        warnings = self.journal("-t sentrik -p warning")
        check(warnings.count(given_back) == before + 1,
              f"no warning for the machine given back by systemctl kill: {warnings}")
        self.g.wait(f"systemctl is-active {FOLLOWER}", "the follower back after systemctl kill", 15)
        say("systemctl kill of the follower gave the machine back, and the journal says so at warning")

    def remove_and_purge(self):
        self.lock_session()
        guard = self.guard_pid()
        self.g.out("apt-get remove -y sentrik >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; false; }", timeout=120)
        state, _ = self.g.run(f"systemctl is-active {FOLLOWER}", check=False)
        check(state in ("inactive", "unknown"), f"the follower is {state} after remove")
        check(self.g.run("pgrep -f -- '--follow-logind'", check=False)[1] != 0, "a follower runs after remove")
        check(self.g.run(f"kill -0 {guard}", check=False)[1] == 0, "the remove ended the guard")
        self.lock_shown(5)
        self.type_password(PASSWORD)
        self.unlocked()
        self.g.out("apt-get purge -y sentrik >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; false; }", timeout=120)
        left = self.g.out("find /etc/systemd/system /var/lib/systemd -name 'sentrik*'; "
                          "systemctl list-units --all --no-legend --plain 'sentrik*'")
        check(left == "", f"left after purge: {left}")
        self.system_clean("after purge")
        say("remove stopped the follower, the lock stayed until the password; purge left nothing")

    def reinstall(self):
        self.install()
        say("installed again after the purge: both units disabled, loaded")


def main():
    build, version, _source, cache = sys.argv[1:5]
    build = os.path.abspath(build)
    if os.geteuid() != 0:
        skip("the Debian guest needs root")
    for tool in ("qemu-system-x86_64", "debootstrap", "mkfs.ext4", "cpack"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed")
    work = tempfile.mkdtemp(prefix="sentrik-debian-guest.")
    guest = None
    try:
        deb, image = make_packages(build, version, work)
        made = subprocess.run(["bash", os.path.join(os.path.dirname(os.path.abspath(__file__)), "debian_guest_root.sh"),
                               deb, cache], stdout=subprocess.PIPE, text=True)
        if made.returncode == 77:
            sys.exit(77)
        check(made.returncode == 0, f"debian_guest_root.sh ended with status {made.returncode}")
        started = time.monotonic()
        guest = Guest(made.stdout.strip(), image, work)
        guest.wait_for_shell(180)
        guest.wait("systemctl is-system-running --wait", "the guest up", 120)
        say(f"the guest is up in {time.monotonic() - started:.0f} s")
        test = Test(guest)
        failed = []
        # Each step on from where the one before left the guest, a failed
        # one too, so that one run tells every step that fails.
        steps = (test.install, test.follow, test.lock_with_account, test.logind_restart, test.upgrade,
                 test.lock_that_locks_nothing, test.stop_sleep_unit, test.sleep_while_locked, test.suspend,
                 test.follower_deaths, test.kill_follower_while_locked, test.remove_and_purge, test.reinstall)
        # By hand, some steps alone: SENTRIK_GUEST_STEPS=install,follow,...
        chosen = os.environ.get("SENTRIK_GUEST_STEPS")
        if chosen:
            steps = [step for step in steps if step.__name__ in chosen.split(",")]
        for step in steps:
            try:
                step()
            except GuestError as error:
                print(f"FAIL: {step.__name__}: {error}", flush=True)
                failed.append(step.__name__)
                test.recover()
        took = time.monotonic() - started
        if failed:
            print(f"FAIL: {len(failed)} steps failed ({', '.join(failed)}) in {took:.0f} s")
            return 1
        print(f"ok: all steps in {took:.0f} s")
        return 0
    except (GuestError, subprocess.CalledProcessError) as error:
        print(f"FAIL: {error}")
        for log in ("serial.log",):
            path = os.path.join(work, log)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    print(f"--- the end of {log}:\n" + f.read()[-3000:].decode(errors="replace"))
        return 1
    finally:
        if guest is not None:
            guest.stop()
        if os.environ.get("SENTRIK_KEEP_GUEST_WORK"):
            print(f"kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
