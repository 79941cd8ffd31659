# status: 2
# A value that is not JSON.
new 10 10
call InsertItem ["a",]
