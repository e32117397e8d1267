"""Reads line_editor_cases.txt (its format is at its top)."""

import re
from dataclasses import dataclass, field

KEYS = {
    'Enter': 0x1C0D, 'Esc': 0x011B, 'Backspace': 0x0E08, 'Left': 0x4B00, 'Right': 0x4D00,
    'Tab': 0x0F09, 'F1': 0x3B00, 'CtrlC': 0x2E03, 'CtrlBreak': 0x0000, 'Del': 0x5300,
    'AltX': 0x2D00,
}

_TOKEN = re.compile(r'\s*(?:"([^"]*)"|hex:([0-9A-Fa-f]{4})|([A-Za-z][A-Za-z0-9]*))(?:\*(\d+))?')


def keys_of(text):
    """The BIOS key codes that TOKENS stand for."""
    codes = []
    at = 0
    while text[at:].strip():
        m = _TOKEN.match(text, at)
        if not m:
            raise ValueError('bad key token at: ' + text[at:])
        literal, code, name, times = m.groups()
        if literal is not None:
            one = [ord(c) for c in literal]
        elif name is not None:
            one = [KEYS[name]]
        else:
            one = [int(code, 16)]
        codes += one * int(times or 1)
        at = m.end()
    return codes


def text_of(tokens):
    return ''.join(chr(k & 0xFF) for k in keys_of(tokens))


@dataclass
class Case:
    name: str
    keys: list = field(default_factory=list)
    cursor: tuple = None
    rows: dict = field(default_factory=dict)  # row number -> text


def read_cases(path):
    cases = []
    for line in open(path):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        word, _, rest = line.partition(' ')
        if word == 'case':
            cases.append(Case(rest.strip()))
        elif word == 'keys':
            cases[-1].keys = keys_of(rest)
        elif word == 'cursor':
            row, column = rest.split()
            cases[-1].cursor = (int(row), int(column))
        elif word == 'row':
            number, _, tokens = rest.partition(' ')
            cases[-1].rows[int(number)] = text_of(tokens)
        else:
            raise ValueError('unknown line: ' + line)
    return cases
