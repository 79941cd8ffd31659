# args: --fixed-metrics
# Every string printed is UTF-8 with the escapes of printed strings, names
# included: a member name the interface does not have is shown as written,
# lone surrogates and control characters as \u escapes.
new 100 50
call "\ud800x"
call "x\udc00"
put "\udbff\udfff" 1
putref "a\"b\\c\n\u0001" null
call "Łódź"
call "itemcount"
