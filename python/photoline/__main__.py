"""python -m photoline: the photoline command, with the same arguments and exit codes.

A wheel (pip install) carries the program in the package folder; the Debian
package and a build tree's module use the photoline on PATH.
"""
import os
import shutil
import sys


def _program():
    here = os.path.dirname(os.path.abspath(__file__))
    bundled = os.path.join(here, "bin", "photoline")
    if os.access(bundled, os.X_OK):
        return bundled
    return shutil.which("photoline")


def main():
    program = _program()
    if program is None:
        sys.stderr.write("photoline: the photoline program is not installed beside this module or on PATH\n")
        return 1
    sys.stdout.flush()
    sys.stderr.flush()
    os.execv(program, [program] + sys.argv[1:])
    return 1  # not reached


if __name__ == "__main__":
    sys.exit(main())
