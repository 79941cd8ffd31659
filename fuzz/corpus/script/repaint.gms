# args: --fixed-metrics
# The repaint seen from the automation host: the bars' layout, the scroll
# limits and a few pixels of the worked example with four columns.
new 300 200
put ColumnCount 4
call SetColumnheaderWidth 0 100
call SetColumnheaderWidth 1 0
call SetColumnheaderWidth 2 150
call SetColumnheaderWidth 3 120
call InsertItem ["a","b","c","d"]
call InsertItem ["e","f","g","h"]
call Refresh
peek mHScrollVisible
peek mVScrollVisible
peek mTotalColumnsWidth
peek mVisibleRows
call HSCROLL_MAX
call HSCROLL_VALUE
peek mHScrollLargeChange
peek mHScrollLayout.Length
peek mHScrollLayout.ButtonSize
peek mHScrollLayout.Button2Left
peek mHScrollLayout.TrackRight
peek mHScrollLayout.TrackLength
peek mHScrollLayout.ThumbLeft
peek mHScrollLayout.ThumbSize
peek mVScrollLayout.Length
peek mVScrollLayout.Button1Left
# Separators, unscrolled: at 99 and 249, none for the column of width 0.
pixel 98 150
pixel 99 150
pixel 248 150
pixel 100 150
# The corner's smiley and the track.
pixel 291 191
pixel 150 191
# Nothing changes size: no Resize; a new size raises it once.
call Refresh
resize 320 200
peek surface.width
call VSCROLL_MAX
call VSCROLL_VALUE
