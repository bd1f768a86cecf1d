#!/usr/bin/env python3
"""Checks the dynamic symbols of a built library against its export list.

    kvtexportcheck.py <nm> <library> <expected names> <C library>

The expected names are one a line, C++ names demangled. Prints one line per
fault and ends with 1 when there is one: a listed name the library does not
define, a defined name that is not listed, or an exported name that the C
library also defines (a forward of that name would take the place of the C
library's for every program that loads the library).
"""
import subprocess
import sys


def defined_names(nm, library, demangle):
    """The names that the library's dynamic symbol table defines, without
    their version suffixes."""
    args = [nm, '-D', '--defined-only'] + (['--demangle'] if demangle else []) + [library]
    lines = subprocess.run(args, capture_output=True, text=True, check=True).stdout.splitlines()
    names = set()
    for line in lines:
        fields = line.split(maxsplit=2)
        if len(fields) == 3 and fields[1] != 'A':  # 'A': a version node, not a symbol
            names.add(fields[2].split('@')[0])
    return names


def main(nm, library, expected_file, libc):
    with open(expected_file, encoding='utf-8') as f:
        expected = {line.strip() for line in f if line.strip()}
    exported = defined_names(nm, library, demangle=True)
    faults = [f'missing export: {n}' for n in sorted(expected - exported)]
    faults += [f'exported but not listed: {n}' for n in sorted(exported - expected)]
    faults += [f'exported name also defined by the C library ({libc}): {n}'
               for n in sorted(exported & defined_names(nm, libc, demangle=False))]
    for fault in faults:
        print(f'{library}: {fault}')
    if not faults:
        print(f'{library}: exports exactly its {len(expected)} listed names')
    return 1 if faults else 0


if __name__ == '__main__':
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
