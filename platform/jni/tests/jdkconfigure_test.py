#!/usr/bin/env python3
"""The build takes the JDK 17 of its Debian package and no other:

    jdkconfigure_test.py <cmake> <cmake/ZqJava.cmake> <the package's JDK>

Configures a project that finds the JDK as the build does: with JAVA_HOME
naming another JDK it takes the package's; with ZQ_JAVA_HOME naming a
folder without a JDK, or another JDK than 17, the configure stops with a
message that names the package.
"""
import os
import subprocess
import sys
import tempfile
from pathlib import Path

PACKAGE = 'openjdk-17-jdk-headless'
PROJECT = Path(__file__).resolve().parent / 'jdkconfigure'


def fake_jdk(root):
    """A JDK 25 in name: its programs say version 25 and do nothing else."""
    home = Path(root, 'jdk-25')
    (home / 'bin').mkdir(parents=True)
    for program in ('java', 'javac', 'jar', 'javadoc'):
        script = home / 'bin' / program
        script.write_text('#!/bin/sh\necho \'openjdk version "25.0.1" 2025-10-21\' >&2\necho "javac 25.0.1"\n')
        script.chmod(0o755)
    return home


def configure(cmake, java_cmake, root, name, options, environment=None):
    env = dict(os.environ)
    env.pop('JAVA_HOME', None)
    env.update(environment or {})
    run = subprocess.run([cmake, '-S', str(PROJECT), '-B', str(Path(root, name)), f'-DZQ_JAVA_CMAKE={java_cmake}']
                         + options, capture_output=True, text=True, env=env)
    return run.returncode, run.stdout + run.stderr


def main(cmake, java_cmake, package_jdk):
    faults = []
    with tempfile.TemporaryDirectory() as root:
        other = fake_jdk(root)
        status, out = configure(cmake, java_cmake, root, 'beside', [], {'JAVA_HOME': str(other)})
        if status != 0 or f'JDK: {package_jdk} javac: {package_jdk}/bin/javac jvm: {package_jdk}/' not in out:
            faults.append(f'with JAVA_HOME={other} the package\'s JDK {package_jdk} was not taken:\n{out}')
        for name, home in (('missing', Path(root, 'nojdk')), ('newer', other)):
            status, out = configure(cmake, java_cmake, root, name, [f'-DZQ_JAVA_HOME={home}'])
            if status == 0 or PACKAGE not in out:
                faults.append(f'ZQ_JAVA_HOME={home}: the configure went on, or named no {PACKAGE}:\n{out}')
    for fault in faults:
        print(fault)
    if not faults:
        print(f'the configure takes {package_jdk} beside another JDK and stops, naming {PACKAGE}, without one')
    return 1 if faults else 0


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
