# args: --fixed-metrics
# Number literals reach the member with their exact value: an integer while
# it fits 64 bits, beyond that the nearest double, the same for hexadecimal
# and decimal spellings; the member's own conversion then decides (6 outside
# int32). Nothing wraps: 2^64 in hexadecimal is not row 0.
new 100 60
call InsertItem ["a"]
call InsertItem ["b"]
# 2^64, 2^64 - 1, 2^63, 2^63 - 1, -2^63, -2^63 - 1, and far beyond.
call RemoveItem 0x10000000000000000
call RemoveItem 18446744073709551616
call RemoveItem 0xFFFFFFFFFFFFFFFF
call RemoveItem 18446744073709551615
call RemoveItem 0x8000000000000000
call RemoveItem 9223372036854775808
call RemoveItem 0x7FFFFFFFFFFFFFFF
call RemoveItem 9223372036854775807
call RemoveItem -0x8000000000000000
call RemoveItem -9223372036854775808
call RemoveItem -0x8000000000000001
call RemoveItem -9223372036854775809
call RemoveItem 0x100000000000000000000000000000000
call RemoveItem 0x00000000000000000000000000000001
call ItemCount
# The same values as texts: each hexadecimal line prints what its decimal twin prints.
call SetColumnheaderValue 0 0x56bc75e2d63100000
call GetColumnheaderValue 0
call SetColumnheaderValue 0 100000000000000000000
call GetColumnheaderValue 0
call SetColumnheaderValue 0 0x10000000000000000
call GetColumnheaderValue 0
call SetColumnheaderValue 0 18446744073709551616
call GetColumnheaderValue 0
call SetColumnheaderValue 0 0xFFFFFFFFFFFFFFFF
call GetColumnheaderValue 0
call SetColumnheaderValue 0 18446744073709551615
call GetColumnheaderValue 0
call SetColumnheaderValue 0 0x8000000000000000
call GetColumnheaderValue 0
call SetColumnheaderValue 0 9223372036854775808
call GetColumnheaderValue 0
call SetColumnheaderValue 0 -0x8000000000000001
call GetColumnheaderValue 0
call SetColumnheaderValue 0 -9223372036854775809
call GetColumnheaderValue 0
# Up to 32 bits a hexadecimal literal is a bit pattern, as hosts read &H literals.
call SetColumnheaderValue 0 0xFFFFFFFF
call GetColumnheaderValue 0
call SetColumnheaderValue 0 0x100000000
call GetColumnheaderValue 0
