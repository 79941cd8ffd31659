# args: --fixed-metrics
# The eight navigation keys (VSCROLL_MAX 91, large step 9 with 9 of the
# 100 rows shown), every key event forwarded, and the loss of focus.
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
echo -- the handler already sees the new value; the repaint follows it
on KeyDown call VSCROLL_VALUE
peek paints
keydown 34 0
peek paints
keydown 35 0
echo -- Page Down on the last page: the value stays, KeyDown and a repaint all the same
keydown 34 0
peek paints
keydown 33 0
keydown 38 0
keydown 40 0
keydown 36 2
keydown 38 0
keydown 33 0
keydown 35 1
keydown 40 0
echo -- any other key: KeyDown only, no repaint
keydown 13 0
keydown 32 0
peek paints
on KeyDown
keypress 65
keyup 34 1
peek paints
echo -- left and right need the horizontal range: a second column of 200
put ColumnCount 2
call SetColumnheaderWidth 1 200 -1
call HSCROLL_MAX
keydown 39 0
call HSCROLL_VALUE
keydown 39 0
keydown 37 0
keydown 37 0
call HSCROLL_VALUE
echo -- no horizontal page or Home / End
keydown 39 0
keydown 35 0
keydown 36 0
call HSCROLL_VALUE

echo -- losing the focus while an arrow is held: no more steps, and no end event at the release
mousedown 1 0 290 170
tick 500
call VSCROLL_VALUE
lostfocus
peek mMouseAction
peek timer.enabled
tick 1000
call VSCROLL_VALUE
mouseup 1 0 290 170
echo -- a thumb drag ends the same way
mousedown 1 0 290 25
lostfocus
mousemove 1 0 290 157
tick 100
call VSCROLL_VALUE
mouseup 1 0 290 157
