# Sourced by the install scripts. apt_get runs apt-get (through $SUDO when
# set) and, while another apt or dpkg process holds one of apt's locks (an
# unattended upgrade, a package manager window), waits for it instead of
# failing at once, and says so. apt waits for dpkg's lock by itself when
# given DPkg::Lock::Timeout, but the package lists' lock (apt-get update) and
# the download cache's lock have no timeout: a refused lock is retried here,
# every few seconds, for at most KOVWIN_APT_WAIT seconds (600 by default).
apt_get() {
    local wait="${KOVWIN_APT_WAIT:-600}"
    local deadline=$((SECONDS + wait)) log status said=""
    log=$(mktemp)
    while :; do
        status=0
        ${SUDO:-} apt-get -o DPkg::Lock::Timeout="$wait" "$@" 2>"$log" || status=$?
        if [ "$status" -ne 0 ] && grep -q "Could not get lock" "$log" && [ "$SECONDS" -lt "$deadline" ]; then
            if [ -z "$said" ]; then
                echo "Waiting (up to ${wait} s) for another apt process to finish:" \
                    "$(grep -m1 'Could not get lock' "$log" | sed 's/^E: //')" >&2
                said=1
            fi
            sleep 5
            continue
        fi
        cat "$log" >&2
        rm -f "$log"
        [ -n "$said" ] && [ "$status" -eq 0 ] && echo "The other apt process has finished." >&2
        return "$status"
    done
}
