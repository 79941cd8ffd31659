# args: --fixed-metrics
# Control life and host handlers: teardown prints Terminate once, `on`
# handlers run after the event's line, inside the member that raised it,
# can replace or remove themselves, and may drop the control.
new 100 50
destroy
new 100 50
new 80 40
on Terminate echo bye
destroy
on terminate
new 100 50
on propertychanged call ColumnCount
put ColumnCount 2
on propertychanged
put ColumnCount 3
on propertychanged on propertychanged echo second
put ColumnCount 4
put ColumnCount 5
on PropertyChanged put ColumnCount 1
put ColumnCount 2
call ColumnCount
on propertychanged destroy
put ColumnCount 3
on propertychanged
new 60 30
call ItemCount
