#!/usr/bin/env python3
"""Checks the relative links of a source tree's README.md and docs/*.md.

Each link must name a file or folder that exists and, with a #anchor into a Markdown page, one
of that page's headings. Links with a scheme (https:, mailto:) are left alone. Prints each
fault as FILE:LINE: TARGET: WHY and exits 1 when there is one.
"""
import collections
import pathlib
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"`[^`]*`")


def lines_outside_code(text):
    """(number, line) of each line outside fenced blocks, its code spans blanked."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, CODE_SPAN.sub(lambda m: " " * len(m.group()), line)


def anchors(page):
    """The anchors a heading of page gets, as GitHub makes them."""
    seen = collections.Counter()
    found = set()
    fenced = False
    for line in page.read_text(encoding="utf-8").splitlines():
        if FENCE.match(line):
            fenced = not fenced
            continue
        heading = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if fenced or not heading:
            continue
        text = re.sub(r"[^\w\- ]", "", heading.group(1).lower()).replace(" ", "-")
        found.add(text if seen[text] == 0 else f"{text}-{seen[text]}")
        seen[text] += 1
    return found


def faults(root):
    pages = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
    for page in pages:
        if not page.is_file():
            yield f"{page}: no such page"
            continue
        for number, line in lines_outside_code(page.read_text(encoding="utf-8")):
            for target in LINK.findall(line):
                if SCHEME.match(target):
                    continue
                path, _, anchor = target.partition("#")
                where = (page.parent / path).resolve() if path else page
                name = page.relative_to(root)
                if not where.exists():
                    yield f"{name}:{number}: {target}: no such file"
                elif anchor and where.suffix == ".md" and anchor not in anchors(where):
                    yield f"{name}:{number}: {target}: no such heading"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = list(faults(root))
    for fault in found:
        print(fault)
    print(f"{len(found)} broken links")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
