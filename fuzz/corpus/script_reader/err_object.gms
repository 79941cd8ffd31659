# status: 2
# An object where the verb does not accept one.
new 10 10
call InsertItem {"Name":"x"}
