# status: 2
# A line holding an encoded surrogate (not UTF-8) is refused, not echoed.
echo fine
echo í €
