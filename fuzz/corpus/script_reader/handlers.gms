# Host handlers and looking inside: run with
#   gridmantle script --fixed-metrics examples/handlers.gms
new 320 160
# Every time the control tells the host a property changed, ask it back.
on propertychanged call ColumnCount
put ColumnCount 2
on propertychanged
call SetColumnheaderValue 0 "Name"
call SetColumnheaderValue 1 "City"
call InsertItem ["Ada","London"]
call InsertItem ["Grace","New York"] -1 0 2
call InsertItem ["Edsger","Rotterdam"] 1
peek mColumns[0].Width
peek mColumns[1].MaxWidth
peek row[1].Serial
peek row[2].Flags
call SortByCol 0
call GetItem 0 []
call FindString 0 -1 "york" 0 1
# The teardown prints Terminate; a handler can still react to it.
on Terminate echo the control is gone
destroy
