#!/usr/bin/env python3
"""The include-rule check catches each way a rule can be broken: on a copy of the real core with
one fault put in, it must fail and name the file."""
import pathlib
import runpy
import shutil
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
# The check's own functions, read from its script (its name is no module name).
check = runpy.run_path(str(HERE / 'check-rooms.py'))['check']


def append(path, text):
    path.write_text(path.read_text() + text)


# name, what is done to the copy, a text the report must hold
FAULTS = [
    ('an include that reaches up', lambda core: append(core / 'format/FrameShape.h',
     '#include "analysis/walk/StreamInfo.h"\n'), 'format may not include walk'),
    ('an include of a room not on the list', lambda core: append(core / 'tags/InfoFrame.cpp',
     '#include "analysis/repair/RepairPlan.h"\n'), 'tags may not include repair'),
    ('a file at the top of the core', lambda core: (core / 'Loose.h').write_text('#pragma once\n'),
     'Loose.h: not in a room'),
    ('a room nobody listed', lambda core: (core / 'extra').mkdir() or
     (core / 'extra/Extra.h').write_text('#pragma once\n'), 'does not list'),
    ('a relative include', lambda core: append(core / 'walk/FileMap.cpp',
     '#include "../io/InputFile.h"\n'), 'only its own files'),
    ('a rule that runs back up', lambda core: (core / 'rooms.txt').write_text(
     (core / 'rooms.txt').read_text().replace('layer3:     format', 'layer3:     format walk')),
     'layer3 may include walk, which is not listed before it'),
    ('a room listed twice', lambda core: append(core / 'rooms.txt', 'io: report\n'),
     'io is listed twice'),
]


class CheckRooms(unittest.TestCase):
    def test_the_tree_as_it_is_keeps_the_rules(self):
        self.assertEqual(check(ROOT), [])

    def test_each_fault_is_caught(self):
        for name, fault, expected in FAULTS:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder)
                shutil.copytree(ROOT / 'analysis', root / 'analysis')
                fault(root / 'analysis')
                problems = check(root)
                self.assertTrue(any(expected in p for p in problems), problems)


if __name__ == '__main__':
    unittest.main()
