#!/usr/bin/env python3
"""Runs BENCH.COM in DOSBox at its default speed (3000 instructions a ms) on
a VGA and on a CGA with and without the wait for retrace, and at 10000.
Usage: dos_bench.py BUILD_DIR. Not a test: it prints figures for
docs/performance.md."""

import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', '..', 'src', 'dos', 'tests'))
from dosbox_run import run_dos  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else 'build'
bench = open(os.path.join(build, 'src', 'dos', 'BENCH.COM'), 'rb').read()
print('SENTRIK.COM: %d bytes' % os.path.getsize(os.path.join(build, 'src', 'dos', 'SENTRIK.COM')))
for label, settings in (('vgaonly', dict(machine='vgaonly')),
                        ('cga, retrace wait', dict(machine='cga')),
                        ('cga, CGASNOWCHK=F', dict(machine='cga', environment={'CGASNOWCHK': 'F'})),
                        ('vgaonly, cycles=10000 (a fast 386)', dict(machine='vgaonly', cycles=10000)),
                        ('cga, retrace wait, cycles=10000', dict(machine='cga', cycles=10000))):
    run = run_dos(bench, os.path.join(build, 'src', 'dos', 'tests', 'helpers'), feed=False, **settings)
    print('%s:' % label)
    for line in run.output.splitlines():
        print('  ' + line)
