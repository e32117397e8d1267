#!/bin/sh
# The guest's /init: a tiny machine with consoles in use and a control shell
# on its second serial port, through which the test runs commands (sentrik
# among them) and reads what they did.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
mount -t tmpfs run /run
# The PC speaker, which KIOCSOUND sounds.
insmod /lib/modules/pcspkr.ko
# A value of the tests' choosing, to see it changed and given back.
echo 1 > /proc/sys/kernel/sysrq
# tty1 and tty2 in use, tty2 in front: the user's console, as a login would
# leave it. The lock's console is then tty3, the first free one.
for n in 1 2; do
  printf 'CONSOLE %s\n' "$n" > /dev/tty$n
  setsid sh -c 'exec sleep 2147483647' < /dev/tty$n > /dev/tty$n 2>&1 &
done
chvt 2
stty -F /dev/ttyS1 raw -echo
# Each line read is one command; stdin is kept for the lines. SysRq+E's
# SIGTERM to every process must not end it: caught, it is the default again
# in the commands it runs, and a read it cuts short is read again.
setsid sh -c 'trap : TERM; while :; do read -r line || continue; eval "$line" < /dev/null
  done < /dev/ttyS1 > /dev/ttyS1 2>&1' &
echo GUEST-READY > /dev/ttyS0
wait
poweroff -f
