#!/usr/bin/python3
"""Checks that the licence is told the same everywhere: LICENSE names it (its SPDX identifier,
"MIT", before " License" on the first line) and holds the copyright line and the text; the DEP-5
copyright file gives every file (Files: *) that licence and holder and carries the same text in a
stand-alone License paragraph; the AppStream metadata's project_license and CPack's licence
fields name it, and CPack's licence file is LICENSE.

Usage: licence-check.py LICENSE COPYRIGHT CPACK_CONFIG [METAINFO]
"""
import os
import re
import sys
import xml.etree.ElementTree as ET


def dep5_paragraphs(text):
    """The paragraphs of a DEP-5 file as dicts: field -> [first line, continuation lines...]."""
    paragraphs = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields = {}
        field = None
        for line in block.split("\n"):
            if line.startswith((" ", "\t")):
                fields[field].append("" if line.strip() == "." else line[1:])
            else:
                field, _, value = line.partition(":")
                fields[field] = [value.strip()]
        paragraphs.append(fields)
    return paragraphs


def cmake_setting(config, name):
    found = re.search(r'^set\(%s "([^"]*)"\)$' % re.escape(name), config, re.M)
    return found.group(1) if found else None


def main(licence_path, copyright_path, cpack_path, metainfo_path=None):
    problems = []
    licence = open(licence_path, encoding="utf-8").read().split("\n")
    title = re.fullmatch(r"(\S+) License", licence[0])
    holder = re.fullmatch(r"Copyright \(c\) (\d{4}) (.+)", licence[2]) if len(licence) > 2 else None
    if not title or not holder or licence[1] or licence[3]:
        print(f"{licence_path}: not \"ID License\", an empty line, \"Copyright (c) YEAR HOLDER\" and the text")
        return 1
    spdx = title.group(1)
    text = licence[4:]
    while text and not text[-1]:
        text.pop()

    paragraphs = dep5_paragraphs(open(copyright_path, encoding="utf-8").read())
    everything = [p for p in paragraphs if p.get("Files") == ["*"]]
    if len(everything) != 1:
        problems.append("copyright: not one Files: * paragraph")
    else:
        if everything[0].get("License", [""])[0] != spdx:
            problems.append(f"copyright: Files: * is under {everything[0].get('License')}, not {spdx}")
        if everything[0].get("Copyright") != [f"{holder.group(1)} {holder.group(2)}"]:
            problems.append(f"copyright: Files: * belongs to {everything[0].get('Copyright')}, "
                            f"LICENSE says {holder.group(1)} {holder.group(2)}")
    texts = [p["License"][1:] for p in paragraphs if "Files" not in p and p.get("License", [""])[0] == spdx]
    if texts != [text]:
        problems.append(f"copyright: no stand-alone License: {spdx} paragraph with the text of LICENSE")

    cpack = open(cpack_path, encoding="utf-8").read()
    resource = cmake_setting(cpack, "CPACK_RESOURCE_FILE_LICENSE")
    if resource is None or os.path.realpath(resource) != os.path.realpath(licence_path):
        problems.append(f"CPack: CPACK_RESOURCE_FILE_LICENSE is {resource}, not {licence_path}")
    for field in ("CPACK_RPM_PACKAGE_LICENSE", "CPACK_FREEBSD_PACKAGE_LICENSE"):
        if cmake_setting(cpack, field) != spdx:
            problems.append(f"CPack: {field} is {cmake_setting(cpack, field)}, not {spdx}")

    if metainfo_path:
        project_licence = ET.parse(metainfo_path).getroot().findtext("project_license")
        if project_licence != spdx:
            problems.append(f"AppStream: project_license is {project_licence}, not {spdx}")

    for problem in problems:
        print("licence:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
