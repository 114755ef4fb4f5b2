#!/usr/bin/env python3
"""Holds the core's include lines to the rules of analysis/rooms.txt.

Every source file of analysis/ stands in a room (a folder one level down), every room is listed,
a room names only rooms listed before it (so no two rooms can include each other, however far
round), and every include of the core names a room its file may reach: its own or one its room
lists. Includes are written from the top of the tree ("analysis/walk/StreamInfo.h"), so a line
tells which room it reaches into; a relative one ("../io/InputFile.h") is refused.

    check-rooms.py [ROOT]     ROOT is the top of the tree (default: two folders up)
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_rules(path):
    rules, order, problems = {}, [], []
    for number, line in enumerate(path.read_text().splitlines(), 1):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        room, _, rest = line.partition(':')
        room, reaches = room.strip(), rest.split()
        if room in rules:
            problems.append(f'{path}:{number}: {room} is listed twice')
            continue
        for other in reaches:
            if other not in rules:
                problems.append(f'{path}:{number}: {room} may include {other}, '
                                f'which is not listed before it')
        rules[room] = set(reaches)
        order.append(room)
    return rules, problems


def check(root):
    core = root / 'analysis'
    rules, problems = read_rules(core / 'rooms.txt')
    for folder in sorted(p for p in core.iterdir() if p.is_dir()):
        if folder.name not in rules:
            problems.append(f'{folder}: a room that analysis/rooms.txt does not list')
    for path in sorted(core.rglob('*')):
        if path.suffix not in ('.h', '.cpp'):
            continue
        parts = path.relative_to(core).parts
        if len(parts) != 2:
            problems.append(f'{path}: not in a room (analysis/ROOM/FILE)')
            continue
        room = parts[0]
        allowed = rules.get(room, set()) | {room}
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            where = f'{path}:{number}: "{name}"'
            target = name.split('/')
            if target[0] != 'analysis':
                problems.append(f'{where}: the core includes only its own files, from the top')
            elif len(target) != 3 or target[1] not in rules:
                problems.append(f'{where}: names no room')
            elif target[1] not in allowed:
                problems.append(f'{where}: {room} may not include {target[1]} '
                                f'(analysis/rooms.txt)')
    return problems


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2])
    problems = check(root.resolve())
    for problem in problems:
        print(problem)
    if problems:
        print(f'{len(problems)} include rule(s) broken')
        return 1
    print('every include of the core keeps to its room\'s rules')
    return 0


if __name__ == '__main__':
    sys.exit(main())
