#!/usr/bin/env python3
"""Runs a program on two of the processors this process may use, so the
raster pool works as on a two-processor machine (its threads sleep rather
than spin while they wait for each other)."""
import os
import sys

cpus = sorted(os.sched_getaffinity(0))
os.sched_setaffinity(0, cpus[:2])
os.execv(sys.argv[1], sys.argv[1:])
