#!/usr/bin/env bash
# No wait on a print server outlasts a signal: with CUPS_SERVER naming a server that takes the
# connection and never answers, P leaves the program waiting on it; SIGTERM and SIGHUP then end
# the program at once (143, 129) with the terminal restored and no closing screen, well before the
# server would have been given up (15 s). Ctrl-C is noted as Ctrl-Break, as during a device print:
# once the server is given up the error line's bell ends the program with "^C" and 255.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_robust.sh"
e2e_init "${1:-}" print_cups_ways_out

# The silent server: it accepts and holds every connection, and reads nothing.
python3 - "$E2E_DIR/port" <<'PY' &
import socket, sys, time
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(16)
open(sys.argv[1], "w").write(str(server.getsockname()[1]))
held = []
while True:
    held.append(server.accept()[0])
PY
silent=$!
trap 'kill "$silent" 2>/dev/null; e2e_cleanup' EXIT
e2e_poll 5 test -s "$E2E_DIR/port" || e2e_fail "the silent server did not start"
server="127.0.0.1:$(cat "$E2E_DIR/port")"

for way in TERM:143 HUP:129; do
    e2e_start -e "CUPS_SERVER=$server" -e "KESTRO1_LPT1=raw"
    e2e_wait_row 25 "ESC=QUIT"
    e2e_keys p
    sleep 1  # the program now waits on the server
    e2e_shows "Error sending" && e2e_fail "the program did not wait on the server"
    kill -"${way%%:*}" "$(e2e_program_pid)"
    robust_way_out "SIG${way%%:*} while the print server keeps the program waiting" "${way#*:}"
    robust_restart
done

e2e_start -e "CUPS_SERVER=$server" -e "KESTRO1_LPT1=raw"
e2e_wait_row 25 "ESC=QUIT"
e2e_keys p
sleep 1
e2e_keys C-c
e2e_expect_exit 255 "Ctrl-C while the print server keeps the program waiting" 30
e2e_text | grep -q '^\^C' || e2e_fail "no ^C line"
e2e_pass
