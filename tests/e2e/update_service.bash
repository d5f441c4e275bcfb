# Shared by the scripts that need a local update service (sourced, with work set): a test certificate
# authority and a server certificate for 127.0.0.1 made by openssl, and the Python stand-in service
# (tests/update/fixtures/update_server.py) on a scenario, listening on 127.0.0.1 only. The program is
# pointed at it with ORVANT_UPDATE_URL and trusts the test authority through ORVANT_UPDATE_TEST_CA.
update_server_script="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/update/fixtures/update_server.py"
update_pid=""

# make_test_ca: $work/certs/{ca.pem,server.pem,server.key}; false when openssl fails.
make_test_ca() {
    local d="$work/certs"
    mkdir -p "$d"
    (cd "$d" &&
        openssl ecparam -name prime256v1 -out curve.pem &&
        openssl req -x509 -newkey ec:curve.pem -nodes -keyout ca.key -out ca.pem -days 2 \
            -subj "/CN=update test authority" -addext "basicConstraints=critical,CA:TRUE" \
            -addext "keyUsage=critical,keyCertSign" &&
        openssl req -newkey ec:curve.pem -nodes -keyout server.key -out server.csr -subj "/CN=127.0.0.1" &&
        printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >san.cnf &&
        openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 \
            -extfile san.cnf) >"$work/openssl.out" 2>&1
}

# start_update_service SCENARIO_FILE [LIFETIME_SECONDS]: the service on the scenario; sets update_url and
# exports the program's two settings. Its requests are logged to $work/requests.log.
start_update_service() {
    rm -f "$work/update.port"
    python3 "$update_server_script" --cert "$work/certs/server.pem" --key "$work/certs/server.key" \
        --scenario "$1" --port-file "$work/update.port" --log "$work/requests.log" --lifetime "${2:-170}" \
        2>"$work/update.err" &
    update_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/update.port" ] && break
        sleep 0.05
    done
    [ -s "$work/update.port" ] || return 1
    update_url="https://127.0.0.1:$(cat "$work/update.port")/api/"
    export ORVANT_UPDATE_URL="$update_url" ORVANT_UPDATE_TEST_CA="$work/certs/ca.pem"
}
stop_update_service() {
    [ -n "$update_pid" ] && { kill "$update_pid" 2>/dev/null; wait "$update_pid" 2>/dev/null; }
    update_pid=""
}
# request_bodies: the bodies the service got, one a line, the zero byte shown as \0.
request_bodies() {
    python3 -c 'import json,sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e["method"] == "POST":
        print(bytes.fromhex(e["body"]).decode("utf-8", "replace").replace("\0", "\\0"))' "$work/requests.log"
}
