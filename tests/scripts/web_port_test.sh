#!/usr/bin/env bash
# Tests scripts/web's port check: a port another program listens on is refused, before any
# build; a port whose last connection waits out TIME-WAIT (a browser just used it) is free, as
# the server finds it.
#
#   web_port_test.sh SOURCE_DIR
set -uo pipefail
src=$1
work=$(mktemp -d)
listener=
cleanup() {
    [ -n "$listener" ] && kill "$listener" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fails=0
# report NAME OK DETAIL: OK is non-empty on success.
report() {
    if [ -n "$2" ]; then
        echo "ok: $1"
    else
        echo "FAIL: $1 ($3)"
        fails=$((fails + 1))
    fi
}

# A program listening on a port of the system's choosing; it writes the port to its file.
python3 - "$work/listening" <<'PY' &
import os, socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(s.getsockname()[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
time.sleep(120)
PY
listener=$!
for _ in $(seq 100); do
    [ -s "$work/listening" ] && break
    sleep 0.05
done
taken=$(cat "$work/listening")

out=$("$src/scripts/port-free" "$taken" 2>&1)
code=$?
report "a port another program listens on is refused, naming it" \
    "$([ "$code" = 1 ] && grep -q "cannot serve on 127.0.0.1:$taken (Address already in use)" \
        <<<"$out" && echo 1)" "exit $code: $out"

# The server of an earlier run, which served a browser and closed its connection first: that
# side waits out TIME-WAIT on the port. (Its socket had address reuse, as the server's have.)
timewait=$(python3 <<'PY'
import errno, socket, time
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen()
port = server.getsockname()[1]
client = socket.create_connection(("127.0.0.1", port))
conn, _ = server.accept()
conn.close()
client.recv(1)
client.close()
server.close()
time.sleep(0.2)
plain = socket.socket()
try:
    plain.bind(("127.0.0.1", port))
    refused = "bindable"
except OSError as e:
    refused = "refused" if e.errno == errno.EADDRINUSE else "error"
print(port, refused)
PY
)
read -r port plain <<<"$timewait"
report "the fixture's port is in TIME-WAIT: a bind without address reuse is refused" \
    "$([ "$plain" = refused ] && echo 1)" "$timewait"
out=$("$src/scripts/port-free" "$port" 2>&1)
code=$?
report "a port in TIME-WAIT is free, as the server binds it" "$([ "$code" = 0 ] && echo 1)" \
    "exit $code: $out"

# scripts/web itself, where it can run without installing anything: refused before building.
. "$src/scripts/deps.sh"
installed=1
for pkg in "${WEB_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || installed=
done
if [ -n "$installed" ]; then
    out=$(PORT=$taken "$src/scripts/web" 2>&1)
    code=$?
    report "scripts/web refuses the taken port before it builds" \
        "$([ "$code" = 1 ] && grep -q "cannot serve on 127.0.0.1:$taken" <<<"$out" &&
            ! grep -q building <<<"$out" && echo 1)" "exit $code: $out"
else
    echo "skipped: scripts/web itself (its packages are not all installed)"
fi

[ "$fails" = 0 ]
