# args: --fixed-metrics
# Wheel messages through a window procedure the host installs on the
# surface's window (VSCROLL_MAX 91, large step 9). The hook passes
# AutoRefresh True; KEYS are the low 16 bits of wParam.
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
hookwheel 0
peek paints
wheel -120 0
call VSCROLL_VALUE
peek paints
echo -- one step per message, whatever the distance
wheel -1 0
wheel -960 0
call VSCROLL_VALUE
wheel 120 0
call VSCROLL_VALUE
echo -- a button or a modifier held: ignored
wheel -120 4
wheel -120 8
wheel -120 1
wheel 120 16
call VSCROLL_VALUE
peek paints
echo -- towards the minimum from 0 stays (a distance of 0 counts as away from the user)
keydown 36 0
wheel 120 0
wheel 0 0
call VSCROLL_VALUE
echo -- IsLarge: a notch is the visible rows
hookwheel -1
wheel -120 0
call VSCROLL_VALUE
wheel -120 0
call VSCROLL_VALUE
wheel 120 0
call VSCROLL_VALUE
keydown 35 0
wheel -120 0
call VSCROLL_VALUE
echo -- another window: -1 and nothing changes
call WheelWindowProc 0 522 -7864320 0
call VSCROLL_VALUE
echo -- Unhook gives the window its own procedure back: wheel messages do nothing
call Unhook
wheel 120 0
call VSCROLL_VALUE
call Unhook
