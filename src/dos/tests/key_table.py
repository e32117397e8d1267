"""The line editor's table, as line_editor_cases_json wrote it from
src/console/tests/line_editor_cases.txt through the table's one reader."""

import json
from dataclasses import dataclass, field


@dataclass
class Case:
    name: str
    keys: list = field(default_factory=list)
    cursor: tuple = None
    rows: dict = field(default_factory=dict)  # row number -> text


def read_cases(path):
    with open(path) as f:
        table = json.load(f)
    return [Case(c['name'], c['keys'], tuple(c['cursor']),
                 {int(row): ''.join(chr(b) for b in text) for row, text in c['rows'].items()})
            for c in table]
