# Sourced by the bench scripts that run the viewer on the SDL backend: starts a private Xvfb
# (1280x1024, 24 bits, no TCP) whose display number it writes into $work/display, keeps its
# process id in $xvfb for the script's cleanup, and points the viewer at it with a home and
# configuration of its own in $work.
Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4> "$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")"
export HOME="$work" XDG_CONFIG_HOME="$work"
unset WAYLAND_DISPLAY
