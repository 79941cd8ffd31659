# status: 2
# A member verb before any control exists.
echo start
tick 10
call ItemCount
