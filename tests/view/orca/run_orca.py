"""Starts Orca as its own command does (run_orca.py /usr/bin/orca ARGS...),
save for one thing: Orca will not start while any other Orca of the same
user runs anywhere on the machine (it looks for processes named orca, and
names itself so), though each test's lives in a session and on a display
of its own. Here it neither looks nor takes the name, so parallel test
runs neither stop nor are stopped by each other."""
import runpy
import sys

script = sys.argv.pop(1)
sys.argv[0] = script
main = runpy.run_path(script, run_name="gm_orca_launch")["main"]
main.__globals__["otherOrcas"] = lambda: []
main.__globals__["setProcessName"] = lambda name: None
sys.exit(main())
