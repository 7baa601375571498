#!/usr/bin/env bash
# A private CUPS server for the printer tests, never the system's: cupsd in the foreground on its
# own configuration and Unix socket under a fresh temporary directory, with its queues made by
# lpadmin, and an IPP Everywhere printer (ippeveprinter) behind one of them.
#
#   private_cups.sh            # prints "ready DIR" once everything answers, "failed WHY" if not,
#                              # then serves until its standard input closes (or a signal comes)
#
# The caller holds the pipe to our standard input: when the caller ends, whichever way, the pipe
# closes and everything started here is stopped and DIR removed. Each server process also gets
# SIGKILL if this script itself is killed (setpriv --pdeathsig).
#
# DIR/cups.sock          the server: CUPS_SERVER=DIR/cups.sock
# DIR/capture/QUEUE.prn  the bytes that reached the device of QUEUE (the test backend, below)
# DIR/eve/               the documents the IPP Everywhere printer received
# DIR/stall.sock         the same server behind a relay that never answers the request carrying a
#                        job's document (stall_relay.py): CUPS_SERVER=DIR/stall.sock
# DIR/slow.sock          the same server behind a relay that answers the request carrying a job's
#                        document 3 s late (stall_relay.py's slow): CUPS_SERVER=DIR/slow.sock
# DIR/late.sock          the same server behind a relay that answers the look-up of the printers
#                        (CUPS-Get-Printers) 12 s late and never answers for a job's document
#
# Queues:
#   raw         a raw queue: the job's bytes go to capture/raw.prn unchanged
#   epson       a queue whose make and model is an Epson ESC/P dot-matrix printer (capture/epson.prn)
#   laser       a laser printer, not ESC/P, whose device takes text as it is (capture/laser.prn)
#   eve         the IPP Everywhere printer, driverless (documents in eve/)
#   paper needed jam door offline connecting failing lowtoner
#               queues whose device reports media-empty-error, media-needed, media-jam-error,
#               door-open-error, offline-report, connecting-to-device, other-error and
#               toner-low-warning (a job is held in the device so the state stays)
#   stopped     a raw queue that is stopped (cupsdisable)
#   rejecting   a raw queue that does not accept jobs (cupsreject)
#   refusing    a raw queue that looks ready but whose server refuses to create a job on it
#
# A line "stop" on our standard input stops cupsd (the server goes away; the rest stays).
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
DIR=$(mktemp -d "${TMPDIR:-/tmp}/kestro1-cups.XXXXXX") || { echo "failed mktemp"; exit 1; }
SOCK="$DIR/cups.sock"
PIDS=()

stop_all() {
    local pid
    for pid in "${PIDS[@]+"${PIDS[@]}"}"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "${PIDS[@]+"${PIDS[@]}"}"; do
        for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    PIDS=()
    rm -rf "$DIR"
}
trap stop_all EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "failed $*"
    [ -f "$DIR/log/error_log" ] && grep -E '^[EW] ' "$DIR/log/error_log" | tail -n 20 >&2
    exit 1
}

# Starts a server process in the background, killed if this script dies; its output goes to
# log/NAME.log, and it holds none of our pipes.
spawn() {
    setpriv --pdeathsig KILL "$@" </dev/null >>"$DIR/log/$(basename "$1").log" 2>&1 &
    PIDS+=("$!")
}

for tool in cupsd lpadmin lpstat lp cupsdisable cupsreject ippeveprinter dbus-daemon setpriv python3; do
    command -v "$tool" >/dev/null 2>&1 || PATH="$PATH:/usr/sbin" command -v "$tool" >/dev/null 2>&1 ||
        fail "$tool is not installed"
done
export PATH="$PATH:/usr/sbin"

mkdir -p "$DIR/conf/ppd" "$DIR/spool/tmp" "$DIR/cache" "$DIR/state" "$DIR/log" "$DIR/capture" \
    "$DIR/eve" "$DIR/bin/backend" || fail "mkdir"
chmod 0755 "$DIR" "$DIR/capture"
for part in daemon filter driver; do ln -s "/usr/lib/cups/$part" "$DIR/bin/$part"; done
ln -s /usr/lib/cups/backend/ipp "$DIR/bin/backend/ipp"

# The test backend: "kestro1test:/none" writes the job to capture/$PRINTER.prn; any other
# "kestro1test:/REASON" reports REASON as the printer's state and holds the job (the state stays
# while a job is in the device) until cupsd goes away. Mode 0700: cupsd runs it as the owner.
sed "s|@CAPTURE@|$DIR/capture|" "$HERE/kestro1test_backend.sh" > "$DIR/bin/backend/kestro1test"
chmod 0700 "$DIR/bin/backend/kestro1test"

cat > "$DIR/conf/cups-files.conf" <<CONF
ServerRoot $DIR/conf
RequestRoot $DIR/spool
TempDir $DIR/spool/tmp
CacheDir $DIR/cache
StateDir $DIR/state
ServerBin $DIR/bin
DataDir /usr/share/cups
AccessLog $DIR/log/access_log
ErrorLog $DIR/log/error_log
PageLog $DIR/log/page_log
Sandboxing Relaxed
CONF
# Anyone on the socket may do anything: the socket is in our private directory.
cat > "$DIR/conf/cupsd.conf" <<CONF
Listen $SOCK
LogLevel debug
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
<Policy refuse>
  <Limit Create-Job Print-Job Print-URI Send-Document>
    AuthType Default
    Require user kestro1-nobody
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

spawn cupsd -f -c "$DIR/conf/cupsd.conf" -s "$DIR/conf/cups-files.conf"
export CUPS_SERVER="$SOCK"
for _ in $(seq 100); do
    [ -S "$SOCK" ] && lpstat -r >/dev/null 2>&1 && break
    kill -0 "${PIDS[0]}" 2>/dev/null || fail "cupsd ended at start"
    sleep 0.05
done
lpstat -r >/dev/null 2>&1 || fail "cupsd does not answer on $SOCK"

# The IPP Everywhere printer. Its DNS-SD client wants a system bus: a private, empty one.
spawn dbus-daemon --session --nofork --address="unix:path=$DIR/bus"
for _ in $(seq 100); do [ -S "$DIR/bus" ] && break; sleep 0.05; done
# A free port is only free until someone takes it: another test's printer, started at the same
# moment, may be given the same one. Ours must be the one that answers there, alive once the port
# answers; else another port.
eve_answers() {
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $1), 1)" 2>/dev/null
}
port=""
for _ in 1 2 3 4 5; do
    candidate=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$DIR/bus" spawn ippeveprinter -p "$candidate" -n localhost \
        -r off -M Example -m "Laser 1" -f application/pdf,text/plain -k -d "$DIR/eve" \
        "KESTRO1 test laser"
    eve_pid=${PIDS[${#PIDS[@]} - 1]}
    for _ in $(seq 100); do
        kill -0 "$eve_pid" 2>/dev/null || break
        eve_answers "$candidate" && break
        sleep 0.05
    done
    sleep 0.1
    if kill -0 "$eve_pid" 2>/dev/null && eve_answers "$candidate"; then
        port=$candidate
        break
    fi
    kill -TERM "$eve_pid" 2>/dev/null
done
[ -n "$port" ] || fail "the IPP Everywhere printer did not start"

queue() {  # queue NAME lpadmin-options...
    local name=$1
    shift
    lpadmin -h "$SOCK" -p "$name" -E "$@" >/dev/null 2>&1 || fail "lpadmin $name $*"
}
queue raw -v kestro1test:/none
queue epson -v kestro1test:/none -P "$HERE/epson_escp.ppd"
queue laser -v kestro1test:/none -P "$HERE/text_laser.ppd"
queue eve -v "ipp://localhost:$port/ipp/print" -m everywhere
queue stopped -v kestro1test:/none
queue rejecting -v kestro1test:/none
queue refusing -v kestro1test:/none -o printer-op-policy=refuse
cupsdisable -h "$SOCK" stopped || fail "cupsdisable"
cupsreject -h "$SOCK" rejecting || fail "cupsreject"

states=(paper:media-empty-error needed:media-needed jam:media-jam-error door:door-open-error
        offline:offline-report connecting:connecting-to-device failing:other-error
        lowtoner:toner-low-warning)
for entry in "${states[@]}"; do
    queue "${entry%%:*}" -v "kestro1test:/${entry#*:}"
    echo held | lp -h "$SOCK" -d "${entry%%:*}" -t held >/dev/null 2>&1 || fail "lp ${entry%%:*}"
done
for entry in "${states[@]}"; do
    for _ in $(seq 200); do
        lpstat -h "$SOCK" -l -p "${entry%%:*}" 2>/dev/null | grep -q "Alerts:.*${entry#*:}" && continue 2
        sleep 0.05
    done
    fail "queue ${entry%%:*} does not report ${entry#*:}"
done

spawn python3 "$HERE/stall_relay.py" "$DIR/stall.sock" "$SOCK"
for _ in $(seq 100); do [ -S "$DIR/stall.sock" ] && break; sleep 0.05; done
[ -S "$DIR/stall.sock" ] || fail "the stalling relay did not start"
spawn python3 "$HERE/stall_relay.py" "$DIR/slow.sock" "$SOCK" 0x0006=slow
for _ in $(seq 100); do [ -S "$DIR/slow.sock" ] && break; sleep 0.05; done
[ -S "$DIR/slow.sock" ] || fail "the slow relay did not start"
spawn python3 "$HERE/stall_relay.py" "$DIR/late.sock" "$SOCK" 0x4002=slow12 0x0006=hold
for _ in $(seq 100); do [ -S "$DIR/late.sock" ] && break; sleep 0.05; done
[ -S "$DIR/late.sock" ] || fail "the late relay did not start"

echo "ready $DIR"
# Serve until the caller closes our standard input.
while read -r command; do
    if [ "$command" = stop ]; then
        kill -TERM "${PIDS[0]}" 2>/dev/null
        wait "${PIDS[0]}" 2>/dev/null
        echo stopped
    fi
done
