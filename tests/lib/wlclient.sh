# The program as a Wayland client, seen through its protocol log (WAYLAND_DEBUG): when it has
# taken the keyboard, which parent it gave a window, what it asked of the compositor. For the
# scripts that run it under a Wayland compositor; source it after process.sh.
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this

# Starts the program in folder DIR on Wayland, its protocol log (WAYLAND_DEBUG) in DIR/app.log.
start_wayland_app() {
    PROTOCOL_LOG=$1/app.log
    WAYLAND_DEBUG=client start_app "$1"
}

# The program has taken the compositor's latest activation of one of its windows: it has
# acknowledged the last configure that carried a state, the compositor has shown what it drew
# after that (a frame callback was answered after the program's first commit since), and the
# keyboard last entered one of its windows rather than left it (GNOME sent the first window's
# keyboard a second after its activation). Keys sent before would reach no window; and mutter
# moves a new window to the place it chose only with the program's first picture after that
# configure. The callback may have been asked for before the acknowledgement: Qt asks for no
# other while one is pending, and a dialog with nothing more to draw asks for none after it.
took_activation() {
    awk 'function callback(line) { sub(/.*wl_callback@/, "", line); sub(/[^0-9].*/, "", line); return line }
         /-> wl_surface@[0-9]+\.frame\(new id wl_callback@/ { frame[callback($0)] = 1 }
         /xdg_toplevel@[0-9]+\.configure\(-?[0-9]+, -?[0-9]+, array\[[1-9]/ { pending = 1 }
         pending && /-> xdg_surface@[0-9]+\.ack_configure/ {
             pending = 0; acked = 1; committed = 0; shown = 0
         }
         acked && /-> wl_surface@[0-9]+\.commit\(/ { committed = 1 }
         /^\[ *[0-9.]+\] wl_callback@[0-9]+\.done\(/ {
             id = callback($0)
             if (id in frame) { shown = shown || committed; delete frame[id] }
         }
         /wl_keyboard@[0-9]+\.enter\(/ { entered = 1 }
         /wl_keyboard@[0-9]+\.leave\(/ { entered = 0 }
         END { exit !(acked && !pending && shown && entered) }' "$PROTOCOL_LOG"
}

# In the protocol log FILE (WAYLAND_DEBUG), the window titled CHILD was given the window titled
# PARENT as its parent, so that the compositor keeps it over that one.
transient_for_title() {
    # Object numbers are used again once freed: each title is paired with the parent its window
    # had when the title was set, which Qt does right after the parent.
    awk -v pair="$2|$3" '
        function object(text, name) { sub(".*" name "@", "", text); sub(/[^0-9].*/, "", text); return text }
        /get_toplevel\(new id xdg_toplevel@/ { delete parent_of[object($0, "xdg_toplevel")] }
        /xdg_toplevel@[0-9]+\.set_parent\(xdg_toplevel@[0-9]+\)/ {
            t = $0; sub(/.*set_parent\(/, "", t)
            parent_of[object($0, "-> xdg_toplevel")] = object(t, "xdg_toplevel")
        }
        /xdg_toplevel@[0-9]+\.set_title\(/ {
            id = object($0, "-> xdg_toplevel")
            t = $0; sub(/.*set_title\("/, "", t); sub(/"\)$/, "", t)
            title[id] = t
            if (id in parent_of) seen[t "|" title[parent_of[id]]] = 1
        }
        END { exit !(pair in seen) }' "$1"
}

# The protocol log has no activation request: the windows the program opens get the keyboard
# from the compositor, and one asked for while a dialog is open would take it from the dialog.
never_asked_activation() { ! grep -E 'xdg_activation_v1@[0-9]+\.(activate|get_activation_token)\(' "$PROTOCOL_LOG"; }

# What the program printed besides its protocol log: no warnings.
nothing_but_protocol() { ! grep -v '^\[ *[0-9]*\.[0-9]*\] ' "$1"; }

