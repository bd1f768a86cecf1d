#!/usr/bin/env python3
"""Checks the dynamic symbols of a built library against its export list.

    kvtexportcheck.py <nm> <library> <expected names> <C library> [<header folder>...]

The expected names are one a line, C++ names demangled; "class <name>"
stands for the class whole: every exported name of its members, its vtable
and its type information (at least one of them must be exported). Prints one line per
fault and ends with 1 when there is one: a listed name the library does not
define, a defined name that is not listed, an exported name that the C
library also defines (a forward of that name would take the place of the C
library's for every program that loads the library), or, when header folders
are given, a listed name that no header of theirs declares (an export that
no public header declares lets a caller reach inside the library).
"""
import re
import subprocess
import sys
from pathlib import Path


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


def class_of(name, classes):
    """The listed class whose member, vtable or type information `name` is."""
    for c in classes:
        if name.startswith(c + '::') or name in (f'vtable for {c}', f'typeinfo for {c}', f'typeinfo name for {c}'):
            return c
    return None


def declared_name(listed):
    """The name under which a header declares a listed name: a C name as it
    is, of a C++ signature its last component ("kvt::f(int)" gives "f", a
    constructor or destructor its class), a class its name."""
    if listed.startswith('class '):
        return listed[6:].split('::')[-1]
    name = listed.split('(', 1)[0].replace('[abi:cxx11]', '')
    return name.split('::')[-1].lstrip('~')


def undeclared(names, folders):
    """The names that no header (.h) of the folders holds as a word."""
    text = '\n'.join(h.read_text(encoding='utf-8', errors='replace')
                     for folder in folders for h in sorted(Path(folder).glob('*.h')))
    def pattern(name):
        # An operator's name ends in a symbol, where a word boundary cannot follow.
        return r'\b' + re.escape(name) + (r'\b' if name[-1].isalnum() or name[-1] == '_' else '')
    return sorted(n for n in names if not re.search(pattern(declared_name(n)), text))


def main(nm, library, expected_file, libc, *header_folders):
    with open(expected_file, encoding='utf-8') as f:
        expected = {line.strip() for line in f if line.strip()}
    exported = defined_names(nm, library, demangle=True)
    classes = sorted(n[6:] for n in expected if n.startswith('class '))
    by_class = {n for n in exported if class_of(n, classes)}
    exact = {n for n in expected if not n.startswith('class ')}
    faults = [f'missing export: {n}' for n in sorted(exact - exported)]
    faults += [f'missing export: class {c}' for c in classes if not any(class_of(n, [c]) for n in by_class)]
    faults += [f'exported but not listed: {n}' for n in sorted(exported - exact - by_class)]
    faults += [f'exported name also defined by the C library ({libc}): {n}'
               for n in sorted(exported & defined_names(nm, libc, demangle=False))]
    if header_folders:
        faults += [f'listed but not declared in a public header: {n}' for n in undeclared(expected, header_folders)]
    for fault in faults:
        print(f'{library}: {fault}')
    if not faults:
        print(f'{library}: exports exactly its {len(expected)} listed names')
    return 1 if faults else 0


if __name__ == '__main__':
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
