# status: 2
# A name that is not a peek name is named in the error as it would print.
new 100 50
peek "mItemCount\ud800"
