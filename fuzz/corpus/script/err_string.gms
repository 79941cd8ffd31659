# status: 2
# An unterminated string.
new 10 10
call GetItemCol 0 0 "abc
