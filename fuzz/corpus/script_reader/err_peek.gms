# status: 2
# A name the control state does not have.
new 10 10
peek mNoSuchMember
