# args: --fixed-metrics
# The bars and the corner from their pictures. Track 0x444444; the arrow
# cells are dark squares, the thumb is 17 x 17, the corner a smiley whose
# face is 0x00D7FF at (8, 8).
new 120 67
call SetColumnheaderWidth 0 100
call InsertItem ["a"]
call InsertItem ["b"]
call InsertItem ["c"] -1 -1
echo -- a vertical bar 50 long: buttons 0..16 and 33..49, a 16-pixel track and no thumb
peek mVScrollVisible
peek mHScrollVisible
peek mVScrollLayout.TrackLength
peek mVScrollLayout.ThumbSize
pixel 111 16
pixel 111 17
pixel 111 24
pixel 111 32
pixel 111 33
pixel 102 24
pixel 103 24
pixel 111 58
pixel 102 58
echo -- both bars on 300 x 200: buttons at x 0 and 266, y 0 and 166, the corner at (283, 183)
resize 300 200
call SetColumnheaderWidth 0 400
call InsertItem ["d"]
call InsertItem ["e"]
call InsertItem ["f"]
call InsertItem ["g"]
call InsertItem ["h"]
call InsertItem ["i"] -1 -1
call Scroll_Horiz -1 -1 0
call Scroll_Vert -1 0 -1
peek mHScrollLayout.Button2Left
peek mVScrollLayout.Button2Top
peek mHScrollLayout.ThumbLeft
peek mVScrollLayout.ThumbTop
pixel 16 191
pixel 17 191
pixel 265 191
pixel 266 191
pixel 282 191
pixel 291 165
pixel 291 166
pixel 291 182
pixel 291 183
pixel 291 191
pixel 283 183
pixel 282 183
pixel 283 182
