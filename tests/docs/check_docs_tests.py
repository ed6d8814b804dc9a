#!/usr/bin/env python3
"""The documentation's checks on a small repository made for them: every kind of broken link and stale
release name they have to find, and the links and look-alikes they have to leave alone."""

import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_docs  # noqa: E402

README = """\
# Demo

![The editor](docs/editor.png)
<img src="docs/editor.png" width="440">
See [the guide](docs/guide.md), [its keys](docs/guide.md#keys-and-values), [the second](docs/guide.md#keys-and-values-1),
[a folder](docs/), [from the root](/docs/guide.md#setup), [up here](#demo) and [a reference][ref].
Absolute links are not fetched: [site](https://example.org/missing), [mail](mailto:someone@example.org).
Code is not a link: `[x](nowhere.md)`.

```sh
echo "[not a link](nowhere-either.md)"
```

## Broken
[gone](docs/gone.md) and ![no picture](docs/missing.png)
[no such heading](docs/guide.md#nothing-like-this) and [none here](#broken-heading)
[outside](../outside.md) and <a href="docs/gone-too.md">html</a>
[built](build/made.md)

[ref]: docs/guide.md#setup
"""

GUIDE = """\
Install `sorvel_1.2.0_amd64.deb` or Sorvel-1.2.0-windows-x64-setup.exe; 1.1.0 saved old states,
and Sorvel-1.1.0-macos.pkg was the last to lack the AU.

Setup
=====

## Keys and values
## Keys and values
### `sorvel-render`, typed!
"""

EXPECTED = [
    ("README.md", 15, "docs/gone.md", "no such file"),
    ("README.md", 15, "docs/missing.png", "no such file"),
    ("README.md", 16, "docs/guide.md#nothing-like-this", "has no heading"),
    ("README.md", 16, "#broken-heading", "has no heading"),
    ("README.md", 17, "../outside.md", "leads out of the repository"),
    ("README.md", 17, "docs/gone-too.md", "no such file"),
    ("README.md", 18, "build/made.md", "ignored by git"),
]


class LinkCheck(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.root)
        (self.root / "docs").mkdir()
        (self.root / "build").mkdir()
        (self.root / "README.md").write_text(README)
        (self.root / "docs" / "guide.md").write_text(GUIDE)
        (self.root / "docs" / "editor.png").write_bytes(b"\x89PNG")
        (self.root / "build" / "made.md").write_text("made by a build\n")
        (self.root / ".gitignore").write_text("build/\n")
        subprocess.run(["git", "init", "-q", str(self.root)], check=True)

    def test_finds_each_broken_link_and_only_those(self):
        problems, documents = check_docs.check(self.root)
        self.assertEqual(documents, 2)
        self.assertEqual(len(problems), len(EXPECTED), "\n".join(problems))
        for (file, line, destination, reason), problem in zip(EXPECTED, problems):
            self.assertTrue(problem.startswith(f"{file}:{line}: '{destination}'"), problem)
            self.assertIn(reason, problem)

    def test_anchors_follow_githubs_headings(self):
        self.assertEqual(check_docs.anchors(GUIDE), {"setup", "keys-and-values", "keys-and-values-1", "sorvel-render-typed"})
        fenced = textwrap.dedent("""\
            ```
            # not a heading
            ```
            ## Real
            """)
        self.assertEqual(check_docs.anchors(fenced), {"real"})

    def test_finds_release_files_of_another_version(self):
        self.assertEqual(check_docs.check_release_names(self.root.resolve(), "1.2.0"),
                         ["docs/guide.md:2: 'Sorvel-1.1.0...' names version 1.1.0; the project is 1.2.0"])
        self.assertEqual(len(check_docs.check_release_names(self.root.resolve(), "1.2.1")), 3)

    def test_a_repository_without_broken_links_passes(self):
        for name in ("README.md",):
            text = (self.root / name).read_text()
            (self.root / name).write_text(text.split("## Broken")[0] + "[ref]: docs/guide.md#setup\n")
        problems, _ = check_docs.check(self.root)
        self.assertEqual(problems, [])


if __name__ == "__main__":
    unittest.main()
