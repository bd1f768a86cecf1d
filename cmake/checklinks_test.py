#!/usr/bin/env python3
"""Tests of scripts/checklinks on a small tree of manuals of its own, made in
a temporary folder: a tree whose links resolve passes, and each kind of
broken link (a missing file, a missing heading, a way out of the tree) is
reported at its line and fails the check.

    checklinks_test.py <scripts/checklinks>
"""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECKER = None

GOOD = {
    'README.md': '# Front\n\nSee [the tests](docs/testing.md), [a part](docs/testing.md#one-part-zqtest),\n'
                 '[the tool](tools/x/README.md) and [a folder](tools/x).\n'
                 '[Here](#front), [away](https://example.org/none) and [mail](mailto:nobody@example.org).\n',
    'docs/testing.md': '# Tests\n\n## One part (`zqtest`)\n\n## One part (`zqtest`)\n\n'
                       'Back to [the front](../README.md), [the second](#one-part-zqtest-1).\n',
    'tools/x/README.md': '# x\n\n```\n[not a link](missing.md)\n```\n\nAn `[inline](missing.md)` span.\n',
}


def run(root):
    done = subprocess.run([sys.executable, CHECKER, str(root)], capture_output=True, text=True)
    return done.returncode, done.stdout


class CheckLinks(unittest.TestCase):
    def tree(self, files):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        root = Path(folder.name)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding='utf-8')
        return root

    def test_a_tree_whose_links_resolve_passes(self):
        code, out = run(self.tree(GOOD))
        self.assertEqual(code, 0, out)
        self.assertIn('3 manuals', out)

    def test_a_link_to_a_missing_file_fails_at_its_line(self):
        files = dict(GOOD)
        files['docs/testing.md'] += '\nA [seeded broken link](../tools/y/README.md).\n'
        code, out = run(self.tree(files))
        self.assertEqual(code, 1)
        self.assertIn('docs/testing.md:9: ../tools/y/README.md: no such file', out)

    def test_a_link_to_a_missing_heading_fails(self):
        files = dict(GOOD)
        files['README.md'] += '[gone](docs/testing.md#no-such-part)\n'
        code, out = run(self.tree(files))
        self.assertEqual(code, 1)
        self.assertIn('README.md:6: docs/testing.md#no-such-part: no heading with the anchor #no-such-part', out)

    def test_a_link_out_of_the_tree_fails(self):
        files = dict(GOOD)
        files['tools/x/README.md'] += '[out](../../../etc/passwd)\n'
        code, out = run(self.tree(files))
        self.assertEqual(code, 1)
        self.assertIn('leads out of the repository', out)

    def test_build_trees_are_not_searched(self):
        files = dict(GOOD)
        files['build/debug/README.md'] = '[broken](nothing.md)\n'
        files['out/CMakeCache.txt'] = ''
        files['out/README.md'] = '[broken](nothing.md)\n'
        code, out = run(self.tree(files))
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    CHECKER = sys.argv.pop(1)
    unittest.main()
