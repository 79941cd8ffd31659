# status: 2
# A handler that raises its own event again runs 64 levels deep; the next
# level ends the run with the line of the handler and prints nothing more,
# not even the teardown of the control still in the middle of its KeyDown.
new 100 50
on keydown keydown 40 0
keydown 40 0
echo never
