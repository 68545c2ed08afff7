#!/usr/bin/python3
"""Writes this process's id and the monotonic clock to a file, then becomes the given program.

So start-up counts from the program's exec rather than from the lab's wrapping around it."""
import os
import sys
import time

path, program = sys.argv[1], sys.argv[2:]
with open(path + ".tmp", "w", encoding="ascii") as stamp:
    stamp.write(f"{os.getpid()} {time.monotonic()}\n")
os.replace(path + ".tmp", path)
os.execv(program[0], program)
