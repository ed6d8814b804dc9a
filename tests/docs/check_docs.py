#!/usr/bin/env python3
"""Checks README.md and docs/*.md against the repository:
- every relative link and image names a file or folder of the repository (not one git ignores, such
  as a build folder), and a #anchor names a heading of the Markdown file it points into; absolute
  links (http:, https:, mailto:) are not fetched;
- every release file named (sorvel_1.2.0_amd64.deb, Sorvel-1.2.0-macos.pkg, ...) carries the
  project's version, so that a version bump cannot leave the install instructions behind.

    check_docs.py ROOT VERSION    prints each problem, exits 1 if any
"""

import re
import subprocess
import sys
import unicodedata
from pathlib import Path
from urllib.parse import unquote

FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
ATX_HEADING = re.compile(r"^ {0,3}(#{1,6})[ \t]+(.*?)(?:[ \t]+#+)?[ \t]*$")
SETEXT_RULE = re.compile(r"^ {0,3}(=+|-+)[ \t]*$")
# [text](dest "title") and ![alt](dest); the text may hold one level of brackets (an image in a link).
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*(<[^>]*>|[^\s)]+)(?:\s+(?:\"[^\"]*\"|'[^']*'))?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
HTML_LINK = re.compile(r"<(?:a|img)\b[^>]*?\b(?:href|src)\s*=\s*[\"']([^\"']*)[\"']", re.IGNORECASE)
HTML_ANCHOR = re.compile(r"<[a-z][^>]*?\b(?:id|name)\s*=\s*[\"']([^\"']+)[\"']", re.IGNORECASE)
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
# The packages' names (scripts/package.sh, packaging/macos/make-pkg.sh) with the version they carry.
RELEASE_FILE = re.compile(r"\b(?:sorvel_|Sorvel-)(\d+\.\d+\.\d+)(?=[_-])")


def prose_lines(text, blank_code_spans=True):
    """(line number, line) of the lines outside fenced code blocks, their code spans blanked unless
    asked to keep them."""
    fence = None
    for number, line in enumerate(text.splitlines(), 1):
        opened = FENCE.match(line)
        if fence:
            if opened and opened.group(1)[0] == fence[0] and len(opened.group(1)) >= len(fence):
                fence = None
            continue
        if opened:
            fence = opened.group(1)
            continue
        yield number, CODE_SPAN.sub(lambda m: " " * len(m.group(0)), line) if blank_code_spans else line


def slug(heading):
    """The anchor GitHub gives a heading: its text without markup, lower case, punctuation dropped
    (but for hyphens and underscores), each space a hyphen."""
    text = CODE_SPAN.sub(lambda m: m.group(2), heading)
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"<[^>]+>", "", text)
    text = text.strip().lower()
    kept = "".join(c for c in text if c in " -_" or unicodedata.category(c)[0] in "LNM")
    return kept.replace(" ", "-")


def anchors(text):
    """Every anchor a Markdown file offers: its headings' slugs (a repeated one numbered, as GitHub
    numbers them) and the ids of its HTML elements."""
    found, seen = set(), {}
    previous = None
    for _, line in prose_lines(text, blank_code_spans=False):
        heading = ATX_HEADING.match(line)
        if not heading and previous and previous.strip() and SETEXT_RULE.match(line) and not ATX_HEADING.match(previous):
            heading = re.match(r"^()\s*(.*?)\s*$", previous)
        if heading:
            name = slug(heading.group(2))
            count = seen.get(name, 0)
            seen[name] = count + 1
            found.add(name if count == 0 else f"{name}-{count}")
        found.update(HTML_ANCHOR.findall(line))
        previous = line
    return found


def links(text):
    """(line number, destination) of every link and image."""
    for number, line in prose_lines(text):
        for match in INLINE_LINK.finditer(line):
            yield number, match.group(1).strip("<>")
        reference = REFERENCE.match(line)
        if reference:
            yield number, reference.group(1).strip("<>")
        for destination in HTML_LINK.findall(line):
            yield number, destination


def ignored_by_git(root, paths):
    """The paths git ignores in the repository at root (none when root is not a git work tree)."""
    if not paths:
        return set()
    try:
        result = subprocess.run(["git", "-C", str(root), "check-ignore", "--stdin", "-z"],
                                input="\0".join(str(p) for p in paths) + "\0",
                                capture_output=True, text=True, check=False)
    except FileNotFoundError:
        return set()
    if result.returncode not in (0, 1):
        return set()
    return {Path(p).resolve() for p in result.stdout.split("\0") if p}


def documents(root):
    return [p for p in [root / "README.md", *sorted((root / "docs").glob("*.md"))] if p.is_file()]


def check_release_names(root, version):
    """Release files named with another version than the project's, as 'file:line: message'."""
    problems = []
    for document in documents(root):
        for number, line in enumerate(document.read_text(encoding="utf-8").splitlines(), 1):
            for match in RELEASE_FILE.finditer(line):
                if match.group(1) != version:
                    problems.append(f"{document.relative_to(root)}:{number}: '{match.group(0)}...' names version "
                                    f"{match.group(1)}; the project is {version}")
    return problems


def check(root):
    """The broken links of the repository at root, as 'file:line: message'."""
    root = root.resolve()
    problems, pending = [], []
    anchor_cache = {}

    def anchors_of(path):
        if path not in anchor_cache:
            anchor_cache[path] = anchors(path.read_text(encoding="utf-8"))
        return anchor_cache[path]

    for document in documents(root):
        where = document.relative_to(root)
        for number, destination in links(document.read_text(encoding="utf-8")):
            if SCHEME.match(destination):
                continue
            path_part, _, fragment = destination.partition("#")
            path_part = unquote(path_part.split("?", 1)[0])
            if path_part.startswith("/"):
                target = (root / path_part.lstrip("/")).resolve()
            elif path_part:
                target = (document.parent / path_part).resolve()
            else:
                target = document
            said = f"{where}:{number}: '{destination}'"
            if target != root and root not in target.parents:
                problems.append(f"{said} leads out of the repository")
                continue
            if not target.exists():
                problems.append(f"{said}: no such file {target.relative_to(root)}")
                continue
            if fragment and target.suffix.lower() == ".md" and target.is_file():
                if unquote(fragment).lower() not in anchors_of(target):
                    problems.append(f"{said}: {target.relative_to(root)} has no heading '#{fragment}'")
                    continue
            pending.append((said, target))

    ignored = ignored_by_git(root, sorted({t for _, t in pending}))
    problems += [f"{said}: {target.relative_to(root)} is ignored by git (not in the repository)"
                 for said, target in pending if target in ignored]
    return problems, len(documents(root))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: " + __doc__.strip().splitlines()[-1].strip())
    root, version = Path(sys.argv[1]), sys.argv[2]
    links, count = check(root)
    names = check_release_names(root.resolve(), version)
    for problem in links + names:
        print(problem)
    print(f"{len(links)} broken links, {len(names)} release files of another version, in {count} documents")
    return 1 if links or names else 0


if __name__ == "__main__":
    sys.exit(main())
