# status: 2
# An unknown verb stops the run at its line; what ran before is printed.
echo before
frobnicate 1 2
echo after
