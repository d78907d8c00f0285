# Sourced by the scripts of tests that bless into the platform root `/`: they mount over the machine's
# /Library inside a private mount namespace of theirs, so the folder must exist while they run. One made
# here is marked, and the last test to end removes it; each holds a shared lock on it meanwhile.
readonly machineLibraryMarker=/Library/.made-by-qv-service-manager-namespace

# Makes /Library if missing and takes a shared lock on it, held on the descriptor $machineLibraryLock
# (close it once the processes that need it hold it too). Fails when /Library cannot be made.
hold_machine_library() {
    while :; do
        if mkdir -m 0755 /Library 2>/dev/null; then
            touch "$machineLibraryMarker"
        fi
        [[ -d /Library ]] || return 1
        exec {machineLibraryLock}</Library
        flock --shared "$machineLibraryLock"
        # A test that ended meanwhile may have removed the folder under the lock.
        [[ $(stat -L -c %d:%i "/proc/self/fd/$machineLibraryLock") == "$(stat -c %d:%i /Library 2>/dev/null)" ]] && return 0
        exec {machineLibraryLock}<&-
    done
}

# Removes /Library when this was the last test holding it, it was made here and holds nothing else.
release_machine_library() {
    [[ -d /Library ]] || return 0
    local lock
    exec {lock}</Library
    if flock --exclusive --nonblock "$lock" && [[ -f $machineLibraryMarker ]] \
        && [[ $(find /Library -mindepth 1 | wc -l) == 1 ]]; then
        rm "$machineLibraryMarker"
        rmdir /Library
    fi
    exec {lock}<&-
}
