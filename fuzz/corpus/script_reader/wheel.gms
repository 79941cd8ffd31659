# args: --fixed-metrics
# Window messages, time and stored properties as far as the control has them:
# the host hooks the wheel through Hwnd, a wheel message without a hook
# reaches the default procedure only, ticks with the timer off do nothing.
new 100 50
hookwheel 0
wheel -120 0
wheel 120 8
tick 1000
peek timer.enabled
writeprops props.json
