# args: --fixed-metrics
# The scroll bars under a held button. 300 x 200 with 100 rows of one
# 250-pixel column: 9 rows fit, VSCROLL_MAX is 91 and the large step 9. The
# vertical bar (x 283..299) has its arrows at y 0..16 and 166..182, the
# track 17..165 and a 17-pixel thumb whose top is 17 + value / 91 of 132.
new 300 200
put ColumnCount 1
call SetColumnheaderWidth 0 250
call InsertItem ["r0"]
call InsertItem ["r1"]
call InsertItem ["r2"]
call InsertItem ["r3"]
call InsertItem ["r4"]
call InsertItem ["r5"]
call InsertItem ["r6"]
call InsertItem ["r7"]
call InsertItem ["r8"]
call InsertItem ["r9"]
call InsertItem ["r10"]
call InsertItem ["r11"]
call InsertItem ["r12"]
call InsertItem ["r13"]
call InsertItem ["r14"]
call InsertItem ["r15"]
call InsertItem ["r16"]
call InsertItem ["r17"]
call InsertItem ["r18"]
call InsertItem ["r19"]
call InsertItem ["r20"]
call InsertItem ["r21"]
call InsertItem ["r22"]
call InsertItem ["r23"]
call InsertItem ["r24"]
call InsertItem ["r25"]
call InsertItem ["r26"]
call InsertItem ["r27"]
call InsertItem ["r28"]
call InsertItem ["r29"]
call InsertItem ["r30"]
call InsertItem ["r31"]
call InsertItem ["r32"]
call InsertItem ["r33"]
call InsertItem ["r34"]
call InsertItem ["r35"]
call InsertItem ["r36"]
call InsertItem ["r37"]
call InsertItem ["r38"]
call InsertItem ["r39"]
call InsertItem ["r40"]
call InsertItem ["r41"]
call InsertItem ["r42"]
call InsertItem ["r43"]
call InsertItem ["r44"]
call InsertItem ["r45"]
call InsertItem ["r46"]
call InsertItem ["r47"]
call InsertItem ["r48"]
call InsertItem ["r49"]
call InsertItem ["r50"]
call InsertItem ["r51"]
call InsertItem ["r52"]
call InsertItem ["r53"]
call InsertItem ["r54"]
call InsertItem ["r55"]
call InsertItem ["r56"]
call InsertItem ["r57"]
call InsertItem ["r58"]
call InsertItem ["r59"]
call InsertItem ["r60"]
call InsertItem ["r61"]
call InsertItem ["r62"]
call InsertItem ["r63"]
call InsertItem ["r64"]
call InsertItem ["r65"]
call InsertItem ["r66"]
call InsertItem ["r67"]
call InsertItem ["r68"]
call InsertItem ["r69"]
call InsertItem ["r70"]
call InsertItem ["r71"]
call InsertItem ["r72"]
call InsertItem ["r73"]
call InsertItem ["r74"]
call InsertItem ["r75"]
call InsertItem ["r76"]
call InsertItem ["r77"]
call InsertItem ["r78"]
call InsertItem ["r79"]
call InsertItem ["r80"]
call InsertItem ["r81"]
call InsertItem ["r82"]
call InsertItem ["r83"]
call InsertItem ["r84"]
call InsertItem ["r85"]
call InsertItem ["r86"]
call InsertItem ["r87"]
call InsertItem ["r88"]
call InsertItem ["r89"]
call InsertItem ["r90"]
call InsertItem ["r91"]
call InsertItem ["r92"]
call InsertItem ["r93"]
call InsertItem ["r94"]
call InsertItem ["r95"]
call InsertItem ["r96"]
call InsertItem ["r97"]
call InsertItem ["r98"]
call InsertItem ["r99"] -1 -1
call VSCROLL_MAX
peek mVScrollLargeChange

echo -- holding the bottom arrow: a step at the press, at 500 ms, then every 50
mousedown 1 0 290 170
call VSCROLL_VALUE
tick 499
call VSCROLL_VALUE
tick 1
call VSCROLL_VALUE
peek timer.interval
tick 49
call VSCROLL_VALUE
tick 1
call VSCROLL_VALUE
tick 100
call VSCROLL_VALUE
mouseup 1 0 290 170
peek timer.enabled
tick 500
call VSCROLL_VALUE
echo -- the top arrow, with the mouse moved off the bar: only y counts
mousedown 1 0 290 5
mousemove 1 0 20 10
tick 500
call VSCROLL_VALUE
mouseup 1 0 20 10
call Scroll_Vert 0 -1
call VSCROLL_VALUE

echo -- the track below the thumb pages until the thumb covers y 100
mousedown 1 0 290 100
call VSCROLL_VALUE
peek mVScrollLayout.ThumbTop
tick 500
call VSCROLL_VALUE
tick 50
call VSCROLL_VALUE
tick 50
call VSCROLL_VALUE
tick 50
call VSCROLL_VALUE
tick 50
call VSCROLL_VALUE
tick 50
call VSCROLL_VALUE
peek mVScrollLayout.ThumbTop
peek mVScrollLayout.ThumbBottom
mouseup 1 0 290 100
echo -- and above it back to the minimum
mousedown 1 0 290 20
call VSCROLL_VALUE
tick 500
call VSCROLL_VALUE
tick 200
call VSCROLL_VALUE
tick 50
call VSCROLL_VALUE
mouseup 1 0 290 20

echo -- the thumb: pressed on its middle, dragged to both ends, every 10 ms
mousedown 1 0 290 25
peek mMouseAction
peek timer.interval
call VSCROLL_VALUE
mousemove 1 0 290 157
tick 10
call VSCROLL_VALUE
mousemove 1 0 290 500
tick 10
call VSCROLL_VALUE
mousemove 1 0 290 -100
tick 10
call VSCROLL_VALUE
echo -- half way (45.5 rounds to even), with the mouse off the bar
mousemove 1 0 100 91
tick 10
call VSCROLL_VALUE
mouseup 1 0 100 91
echo -- a press on the middle of the thumb at 46 (top 84) leaves it
peek mVScrollLayout.ThumbTop
mousedown 1 0 290 92
call VSCROLL_VALUE
mouseup 1 0 290 92

echo -- a double click on an arrow: two steps, two starts, one end
doubleclick 1 0 290 5
call VSCROLL_VALUE
peek timer.enabled

echo -- 62 high: a 45-pixel bar, track 17..27 without a thumb, 2 rows fit
resize 300 62
call VSCROLL_MAX
peek mVScrollLayout.ThumbSize
click 1 0 290 22
call VSCROLL_VALUE
click 1 0 290 27
call VSCROLL_VALUE
click 1 0 290 17
call VSCROLL_VALUE
resize 300 200

echo -- a second column of 200: the horizontal bar (x 0..282, y 183..199)
put ColumnCount 2
call SetColumnheaderWidth 1 200 -1
call HSCROLL_MAX
peek mHScrollLargeChange
click 1 0 270 190
call HSCROLL_VALUE
click 1 0 200 190
call HSCROLL_VALUE
click 1 0 5 199
call HSCROLL_VALUE
echo -- the corner square belongs to neither bar
click 1 0 290 190

echo -- a right press while an arrow is held ends the action; the timer ticks on, idle
call VSCROLL_VALUE
mousedown 1 0 290 170
mousedown 2 0 290 170
peek mMouseAction
tick 600
call VSCROLL_VALUE
peek timer.enabled
mouseup 2 0 290 170
mouseup 1 0 290 170
peek timer.enabled
