# status: 2
# readprops reads at most 1 MiB: a device that never ends is refused, not
# read until memory runs out.
new 10 10
readprops /dev/zero
echo never
