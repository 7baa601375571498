#!/bin/sh
# The device of the private CUPS server's test queues (see private_cups.sh), a CUPS backend:
# argv = job-id user title copies options [file]; DEVICE_URI kestro1test:/REASON.
if [ $# -eq 0 ]; then
    echo 'direct kestro1test "Unknown" "KESTRO1 test device"'
    exit 0
fi
reason=${DEVICE_URI#kestro1test:/}
if [ "$reason" = none ]; then
    if [ $# -ge 6 ]; then cat "$6"; else cat; fi >> "@CAPTURE@/$PRINTER.prn"
    exit 0
fi
# The printer is in this state while the job is in it: hold the job until cupsd is gone.
echo "STATE: +$reason" >&2
while kill -0 "$PPID" 2>/dev/null; do sleep 1; done
exit 0
