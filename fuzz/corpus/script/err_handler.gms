# status: 2
# A handler that needs the control after the teardown dropped it: the error
# names the line of the handler, after the event's line is printed.
new 10 10
on Terminate call ItemCount
destroy
echo never
