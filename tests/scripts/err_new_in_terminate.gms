# status: 2
# A Terminate handler that makes a new control. After `destroy` its control
# is the current one. A `new` then tears the current control down (its
# handler makes another), makes its own, and that one takes the place of the
# handler's, whose teardown runs the handler again, which tears the new one
# down: a chain that ends at the handler limit, every control released (no
# control is lost in the middle of the host taking another).
new 100 50
on TERMINATE new 30 20
destroy
peek surface.width
call ItemCount
new 40 40
echo never
