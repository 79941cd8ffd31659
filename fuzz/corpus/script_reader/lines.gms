# args: --fixed-metrics
# Lines and values: blanks, comments, echo, JSON arguments (escapes, one
# UTF-16 unit per \u, hex and floating-point numbers, null) and how strings
# come back out (escapes, lone surrogates, UTF-8).

   # an indented comment
echo hello   world
echo "quotes" stay, as do \n and [1, 2]
new 100 60
put ColumnCount 2
call InsertItem ["tab\there","quote\" back\\ slash \/"]
call GetItemCol 0 0 ""
call GetItemCol 0 1 ""
call InsertItem ["\b\f\n\r\u0001\u001f\u007f ~","é€😀"]
call GetItem 1 []
call InsertItem ["\ud800x\udc00","\ud83d\ude00\uDBFF\uDFFF"]
call GetItem 2 []
call InsertItem  [ "Łódź" , "東京" ]  -1
call GetItem 3 []
call GetItemCol 0x3 0x1 null
call GetItemCol 3 1 5
call TextWidthU 0 "abc"
call TextWidthU 0 ""
call TextHeightU 0 "a\r\nb"
call TextHeightU 0 "a\r\nb" -1
call TextWidthU 0 12.5
call TextWidthU 0 1e3
call TextWidthU 0 -0x10
call TextWidthU 0 "😀"
peek mColumns[1].MaxWidth
