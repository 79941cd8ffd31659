# readprops reads at most 1 MiB: a device that never ends is not a property
# bag (321), and is not read until memory runs out.
new 10 10
readprops /dev/zero
echo after
