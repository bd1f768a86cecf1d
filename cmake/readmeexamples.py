#!/usr/bin/env python3
"""Checks that the `ctest -R` examples of the READMEs select tests: each
alternative at the top level of each filter matches at least one test that
CTest knows in the build folder, so that a renamed suite cannot leave an
example that runs nothing.

    readmeexamples.py <ctest> <build folder> <README or folder>...

A folder stands for its manuals, as scripts/checklinks --list finds them.
Prints one line per alternative that selects nothing and ends with 1 when
there is one. Placeholders in angle brackets (<program>) are skipped.
"""
import os
import re
import subprocess
import sys

FILTER = re.compile(r"ctest[^`\n]*?-R\s+(?:'([^']*)'|([^\s`']+))")
LISTED = re.compile(r'^\s*Test\s+#\d+: (\S+)', re.MULTILINE)


def alternatives(regex):
    """The alternatives of a filter at its top level (outside parentheses)."""
    parts, depth, current = [], 0, ''
    for c in regex:
        depth += (c == '(') - (c == ')')
        if c == '|' and depth == 0:
            parts.append(current)
            current = ''
        else:
            current += c
    return parts + [current]


def manuals(paths):
    """The files named, and the manuals of the folders named."""
    checker = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'scripts', 'checklinks')
    for path in paths:
        if os.path.isdir(path):
            listed = subprocess.run([sys.executable, checker, '--list', path],
                                    capture_output=True, text=True, check=True).stdout
            yield from (os.path.join(path, name) for name in listed.split('\n') if name)
        else:
            yield path


def main(ctest, build, *paths):
    readmes = list(manuals(paths))
    listed = subprocess.run([ctest, '-N'], cwd=build, capture_output=True, text=True, check=True).stdout
    tests = LISTED.findall(listed)
    faults = []
    for readme in readmes:
        with open(readme, encoding='utf-8') as f:
            text = f.read()
        for match in FILTER.finditer(text):
            regex = match.group(1) or match.group(2)
            for alternative in alternatives(regex):
                if '<' in alternative or any(re.search(alternative, t) for t in tests):
                    continue
                line = text.count('\n', 0, match.start()) + 1
                faults.append(f'{readme}:{line}: "{alternative}" of ctest -R \'{regex}\' selects no test')
    for fault in faults:
        print(fault)
    if not faults:
        print(f'every ctest -R example selects tests (of {len(tests)})')
    return 1 if faults else 0


if __name__ == '__main__':
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
