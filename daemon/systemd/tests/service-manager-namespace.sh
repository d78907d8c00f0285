#!/usr/bin/env bash
# systemd as PID 1 of private pid, mount, cgroup, network, UTS and IPC namespaces, so that tests run the
# daemon under the real service manager without changing the machine. Inside, every folder that systemd
# or the tests write is a private tmpfs, the kernel's settings are read-only, the units are installed as
# `cmake --install` lays them out on a private overlay, and systemd sees only those units, the journal's
# and dependency-free targets: the machine's own units would set up the machine (users, temporary files,
# kernel modules) when a test's unit pulls in sysinit.target.
#
#   service-manager-namespace.sh boot STATE BUILD UNIT_FOLDER CMAKE APP_GROUP
#       Boots it. STATE is a folder of its own; UNIT_FOLDER is where `CMAKE --install BUILD` puts the
#       units; APP_GROUP is the application's group, which the group database inside has (gid 61002),
#       as installing adds it. Where it cannot run (not root, no systemd, no namespaces) it records why
#       and succeeds.
#   service-manager-namespace.sh run STATE COMMAND...
#       Runs COMMAND inside with QV_SERVICE_MANAGER_NAMESPACE=1, or, where none was booted, here with
#       QV_SERVICE_MANAGER_UNAVAILABLE saying why.
#   service-manager-namespace.sh halt STATE
#       Ends it, removes what it made on the machine and fails when it changed anything else there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../platform/testsupport/machine-library.sh"

readonly systemd=/lib/systemd/systemd
readonly machineUnits=/lib/systemd/system
readonly target=qv-service-manager-tests.target
# Written inside by systemd, journald, blessing into the platform root "/" and the tests.
readonly privateFolders=(/run /tmp /var/tmp /var/log /var/lib/systemd /etc/systemd/system /Library)
readonly ownUnits=/run/qv-service-manager/units
readonly marker=.qv-service-manager-namespace

fail() {
    echo "service-manager-namespace: $*" >&2
    exit 1
}

unavailable() {
    echo "$*" >"$state/unavailable"
    echo "service-manager-namespace: not started: $*"
    exit 0
}

# PID 1 of the namespace as the machine sees it, while it is the one this state recorded.
namespace_pid() {
    local recorded namespace
    [[ -f $state/pid ]] || return 1
    read -r recorded namespace <"$state/pid"
    [[ $(readlink "/proc/$recorded/ns/pid" 2>/dev/null) == "$namespace" ]] || return 1
    echo "$recorded"
}

enter() {
    nsenter --target "$1" --mount --pid --wd="$PWD" -- "${@:2}"
}

# What the namespace must leave as it found it, beyond its private folders and /Library (which another
# namespace may hold).
machine_snapshot() {
    find /dev -xdev -printf '%p %y\n' | sort
    local setting
    for setting in fs/file-max fs/nr_open kernel/pid_max kernel/hostname net/unix/max_dgram_qlen; do
        echo "$setting $(cat "/proc/sys/$setting")"
    done
    [[ ! -r /proc/modules ]] || cut -d' ' -f1 /proc/modules | sort
    stat -c '%n %Y %s' /etc/passwd /etc/group /etc/shadow /etc/machine-id 2>/dev/null || true
}

# A cgroup of the unified hierarchy for systemd to manage, below this process's own.
make_cgroup() {
    local hierarchy own
    hierarchy=$(awk '$9 == "cgroup2" { print $5; exit }' /proc/self/mountinfo)
    own=$(sed -n 's/^0:://p' /proc/self/cgroup)
    [[ -n $hierarchy && -n $own ]] || return 1
    local cgroup="$hierarchy${own%/}/qv-service-manager-$$"
    mkdir "$cgroup" 2>/dev/null || return 1
    echo "$cgroup"
}

# The machine's /Library is the mount point of the namespace's, held while the namespace runs.
hold_library() {
    hold_machine_library || unavailable "cannot make the mount point /Library"
    touch "$state/library"
}

release_library() {
    [[ -f $state/library ]] || return 0
    rm "$state/library"
    release_machine_library
}

boot() {
    local build=$1 unitFolder=$2 cmake=$3 appGroup=$4
    halt_quietly
    rm -rf "$state"
    mkdir -p "$state"
    [[ $(id -u) == 0 ]] || unavailable "needs root"
    [[ -x $systemd ]] || unavailable "needs $systemd"
    local why
    why=$(unshare --pid --fork --mount --cgroup --net --uts --ipc true 2>&1) || unavailable "no namespaces here: $why"
    # The units go on an overlay of the nearest folder of their destination that exists.
    local unitsBelow=$unitFolder
    while [[ ! -d $unitsBelow ]]; do unitsBelow=$(dirname "$unitsBelow"); done
    [[ $unitsBelow != / ]] || unavailable "no folder to lay $unitFolder over"
    local cgroup
    cgroup=$(make_cgroup) || unavailable "no cgroup of the unified hierarchy to give systemd"

    trap halt_quietly EXIT
    echo "$cgroup" >"$state/cgroup"
    echo "$unitsBelow" >"$state/units-below"
    machine_snapshot >"$state/machine-before"
    hold_library
    # Moved into the cgroup first, so that the cgroup namespace is rooted there.
    (
        echo "$BASHPID" >"$cgroup/cgroup.procs"
        exec unshare --pid --fork --kill-child --mount --propagation private --cgroup --net --uts --ipc \
            --mount-proc "$BASH" "$0" init "$state" "$build" "$unitFolder" "$unitsBelow" "$cmake" "$appGroup"
    ) </dev/null >"$state/console.log" 2>&1 &
    local launcher=$!
    exec {machineLibraryLock}<&-

    local pid="" attempt
    for attempt in $(seq 300); do
        pid=$(cat "/proc/$launcher/task/$launcher/children" 2>/dev/null) || pid=""
        pid=${pid%% *}
        if [[ -n $pid ]]; then
            echo "$pid $(readlink "/proc/$pid/ns/pid")" >"$state/pid"
            enter "$pid" test -S /run/systemd/private 2>/dev/null && break
        fi
        [[ -n $(jobs -rp) ]] || break
        pid=""
        sleep 0.1
    done
    local running=""
    [[ -z $pid ]] || running=$(enter "$pid" timeout 60 systemctl is-system-running --wait 2>&1) || true
    if [[ $running != running ]]; then
        [[ -z $pid ]] || enter "$pid" systemctl --no-pager --failed >&2 || true
        [[ -z $pid ]] || enter "$pid" journalctl --no-pager --boot >&2 || true
        cat "$state/console.log" >&2
        fail "systemd did not reach $target: ${running:-it did not start}"
    fi
    trap - EXIT
    echo "service-manager-namespace: systemd runs as PID 1 of the namespace of process $pid"
}

# PID 1 of the new namespaces until it becomes systemd.
init() {
    local build=$1 unitFolder=$2 unitsBelow=$3 cmake=$4 appGroup=$5 folder
    # The tests and the units come from the source and build folders, which may lie in a folder made
    # private here (a clone in /tmp): they stay visible, held open while it is covered, then bound back.
    local sources kept=() held=()
    sources=$(cd "$(dirname "$0")/../../.." && pwd)
    for folder in "$sources" "$build"; do
        local private
        for private in "${privateFolders[@]}"; do
            if [[ $folder == "$private"/* ]]; then
                local handle
                exec {handle}<"$folder"
                kept+=("$folder")
                held+=("$handle")
            fi
        done
    done
    for folder in "${privateFolders[@]}"; do
        local mode=0755
        [[ $folder == /tmp || $folder == /var/tmp ]] && mode=1777
        mount -t tmpfs -o "mode=$mode,nosuid,nodev" tmpfs "$folder"
        touch "$folder/$marker"
    done
    local index
    for index in "${!kept[@]}"; do
        mkdir -p "${kept[$index]}"
        # By the descriptor itself: its path now names the empty folder of the new file system.
        mount --no-canonicalize --bind "/proc/$$/fd/${held[$index]}" "${kept[$index]}"
        local handle=${held[$index]}
        exec {handle}<&-
    done
    private_dev
    # The kernel's settings stay the machine's.
    mount --bind /proc/sys /proc/sys
    mount -o remount,bind,ro /proc/sys
    mount -o remount,bind,ro /sys
    mount -t cgroup2 cgroup2 /sys/fs/cgroup

    mkdir -p /run/qv-service-manager/upper /run/qv-service-manager/work
    # The application's group, as installing adds it: the daemon serves the processes that show it.
    cp /etc/group /run/qv-service-manager/group
    echo "$appGroup:x:61002:" >>/run/qv-service-manager/group
    mount --bind /run/qv-service-manager/group /etc/group
    mount -t overlay overlay \
        -o "lowerdir=$unitsBelow,upperdir=/run/qv-service-manager/upper,workdir=/run/qv-service-manager/work" "$unitsBelow"
    touch "$unitsBelow/$marker"
    "$cmake" --install "$build" --component systemd-units >/dev/null

    mkdir -p "$ownUnits" /run/systemd/system
    local unit
    for unit in systemd-journald.service systemd-journald.socket systemd-journald-dev-log.socket; do
        cp "$machineUnits/$unit" "$ownUnits/"
    done
    # No generator runs: they make units of the machine's (its fstab, its disks), and each of them runs
    # again on every reload.
    local generator
    mkdir -p /run/systemd/system-generators
    for generator in {/etc/systemd,/usr/local/lib/systemd,/lib/systemd,/usr/lib/systemd}/system-generators/*; do
        [[ ! -e $generator ]] || ln -sf /dev/null "/run/systemd/system-generators/${generator##*/}"
    done
    # What units with default dependencies require, with nothing of the machine's set-up in them.
    printf '[Unit]\nDescription=System Initialization\nDefaultDependencies=no\n' >"$ownUnits/sysinit.target"
    printf '[Unit]\nDescription=Sockets\nDefaultDependencies=no\n' >"$ownUnits/sockets.target"
    local journal="systemd-journald.socket systemd-journald-dev-log.socket"
    printf '[Unit]\nDescription=Tests under the service manager\nDefaultDependencies=no\nWants=%s\nAfter=%s\n' \
        "$journal" "$journal" >"/run/systemd/system/$target"

    exec env -i container=qv-service-manager-tests PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        SYSTEMD_UNIT_PATH="/etc/systemd/system:/run/systemd/system:$unitFolder:$ownUnits" \
        "$systemd" --system --unit="$target" --show-status=no --log-target=journal
}

# A /dev of a few device nodes; the console is not a terminal, so systemd writes its log to the journal.
private_dev() {
    local dev=/run/qv-service-manager/dev node
    mkdir -p "$dev"
    mount -t tmpfs -o mode=0755,nosuid tmpfs "$dev"
    for node in null zero full random urandom tty console; do
        touch "$dev/$node"
    done
    for node in null zero full random urandom tty; do
        mount --bind "/dev/$node" "$dev/$node"
    done
    mount --bind /dev/null "$dev/console"
    mkdir "$dev/pts" "$dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$dev/pts"
    ln -s pts/ptmx "$dev/ptmx"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$dev/shm"
    ln -s /proc/self/fd "$dev/fd"
    ln -s /proc/self/fd/0 "$dev/stdin"
    ln -s /proc/self/fd/1 "$dev/stdout"
    ln -s /proc/self/fd/2 "$dev/stderr"
    mount --move "$dev" /dev
}

run() {
    local pid
    if pid=$(namespace_pid); then
        QV_SERVICE_MANAGER_NAMESPACE=1 exec nsenter --target "$pid" --mount --pid --wd="$PWD" -- "$@"
    fi
    # A test must not pass as skipped because the namespace it was booted for died; listing a test
    # program's cases needs no namespace.
    [[ ! -f $state/pid || " $* " == *" --gtest_list_tests "* ]] || fail "the namespace ended before the tests"
    local why="the service manager's namespace is not running"
    [[ ! -f $state/unavailable ]] || why=$(cat "$state/unavailable")
    QV_SERVICE_MANAGER_UNAVAILABLE=$why exec "$@"
}

# Ends every process of the namespace and removes what boot made on the machine.
halt_quietly() {
    local cgroup
    if [[ -f $state/cgroup ]] && cgroup=$(cat "$state/cgroup") && [[ -d $cgroup ]]; then
        while grep -qs "populated 1" "$cgroup/cgroup.events"; do
            find "$cgroup" -name cgroup.procs -exec cat {} + | xargs -r kill -KILL 2>/dev/null || true
            sleep 0.05
        done
        find "$cgroup" -depth -type d -exec rmdir {} +
    fi
    release_library
    rm -f "$state/pid"
}

halt() {
    [[ ! -f $state/unavailable ]] || return 0
    [[ -f $state/machine-before ]] || fail "nothing was booted with $state"
    halt_quietly
    local leaked=() folder
    for folder in "${privateFolders[@]}" "$(cat "$state/units-below")"; do
        if [[ -e $folder/$marker ]]; then
            leaked+=("$folder")
            rm -f "$folder/$marker"
        fi
    done
    [[ ${#leaked[@]} == 0 ]] || fail "the namespace wrote the machine's ${leaked[*]}"
    machine_snapshot >"$state/machine-after"
    diff "$state/machine-before" "$state/machine-after" >&2 || fail "the machine changed while the namespace ran"
    echo "service-manager-namespace: ended; the machine is as it was"
}

command=${1:-}
state=${2:-}
[[ -n $command && -n $state ]] || fail "usage: $0 boot|run|halt STATE ..."
shift 2
case $command in
boot) boot "$@" ;;
init) init "$@" ;;
run) run "$@" ;;
halt) halt ;;
*) fail "unknown command $command" ;;
esac
