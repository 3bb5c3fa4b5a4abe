# Shared by the scripts. Source it; it changes nothing by itself.
ZV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

zv_log() { printf '[zv] %s\n' "$*" >&2; }

# Installs whatever in scripts/packages.txt is missing (apt-get update once).
zv_install_deps() {
    local missing=() pkg
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done < "$ZV_ROOT/scripts/packages.txt"
    if ((${#missing[@]})); then
        local sudo=""
        [[ $(id -u) -eq 0 ]] || sudo="sudo"
        zv_log "installing: ${missing[*]}"
        $sudo apt-get update
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

# zv_build <build-dir> <cmake args...>
zv_build() {
    local dir=$1; shift
    export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/zv-ccache}
    # Paths relative to the checkout, so a clone elsewhere reuses the cache.
    export CCACHE_BASEDIR="$ZV_ROOT" CCACHE_NOHASHDIR=1
    # Lets ccache cache files compiled with a precompiled header, and the
    # headers themselves (newer than the compile's start).
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
    # clang unless CC/CXX say otherwise: with the sanitizers it compiles the
    # editor's files in less than half of GCC's time.
    local compilers=()
    if [[ -z "${CC:-}${CXX:-}" ]] && command -v clang++ >/dev/null; then
        compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
    fi
    cmake -S "$ZV_ROOT" -B "$dir" -G Ninja "${compilers[@]}" "$@"
    # ZV_TARGETS (space-separated) builds only those targets, for quick rounds.
    local targets=()
    [[ -n "${ZV_TARGETS:-}" ]] && read -r -a targets <<<"--target $ZV_TARGETS"
    cmake --build "$dir" -j "${ZV_JOBS:-$(nproc)}" "${targets[@]}"
}

# The tests' private session: zv_test_session_start makes the run's own
# folders, starts a private Xvfb and a private PulseAudio daemon and exports
# what the tests read; zv_test_session_stop (set it as the EXIT trap before
# starting) stops both and removes the folders unless ZV_KEEP_RUNDIR is set.
ZV_RUNDIR="" ZV_XVFB_PID="" ZV_PULSE_PID=""

zv_test_session_start() {
    ZV_RUNDIR=$(mktemp -d /tmp/zv-test.XXXXXX)
    # The run's own home, settings, runtime and temporary folders: a recorder
    # or editor the same user runs on this machine, or a second run side by
    # side, shares no lock, socket or settings with it. Each test process then
    # makes its own below these (tests/support/isolated_environment.h).
    export HOME="$ZV_RUNDIR/home" XDG_CONFIG_HOME="$ZV_RUNDIR/home/.config" \
        XDG_DATA_HOME="$ZV_RUNDIR/home/.local/share" XDG_CACHE_HOME="$ZV_RUNDIR/home/.cache" \
        XDG_RUNTIME_DIR="$ZV_RUNDIR/runtime" TMPDIR="$ZV_RUNDIR/tmp"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$TMPDIR"
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    # Nor does it reach the user's session bus or session manager.
    unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

    # Xvfb picks a free display itself and writes its number to fd 3; -noreset
    # keeps it from resetting (and refusing clients) whenever the last one leaves.
    Xvfb -displayfd 3 -noreset -screen 0 1920x1080x24 -nolisten tcp +extension RANDR +extension XFIXES \
        +extension XInputExtension +extension XTEST +extension MIT-SHM \
        3>"$ZV_RUNDIR/display" >"$ZV_RUNDIR/xvfb.log" 2>&1 &
    ZV_XVFB_PID=$!
    for _ in $(seq 100); do [[ -s "$ZV_RUNDIR/display" ]] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$ZV_RUNDIR/display" 2>/dev/null)"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || { cat "$ZV_RUNDIR/xvfb.log"; zv_log "Xvfb did not start"; exit 1; }

    # PulseAudio in its own runtime folder, with two null sinks: the user's
    # speakers, the system-sound device, and a sink whose monitor the tests
    # use as a microphone they can feed. The socket comes last, so that a
    # client that gets in finds every device.
    export PULSE_RUNTIME_PATH="$ZV_RUNDIR/pulse" PULSE_STATE_PATH="$ZV_RUNDIR/pulse-state"
    mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
    export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit=yes --use-pid-file=no \
        --disable-shm=yes --log-target=file:"$ZV_RUNDIR/pulse.log" \
        -L "module-null-sink sink_name=zv_speakers sink_properties=device.description=Speakers" \
        -L "module-null-sink sink_name=zv_sonvik sink_properties='device.description=\"Zolvex Sonvik\"'" \
        -L "module-null-sink sink_name=zv_mic sink_properties='device.description=\"Test Microphone\"'" \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native" \
        >"$ZV_RUNDIR/pulse.out" 2>&1 &
    ZV_PULSE_PID=$!
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl info >/dev/null 2>&1 || {
        cat "$ZV_RUNDIR/pulse.out" "$ZV_RUNDIR/pulse.log" 2>/dev/null
        zv_log "pulseaudio did not start"
        exit 1
    }
    zv_test_default_devices

    export QT_QPA_PLATFORM=offscreen
    # Neither program draws with OpenGL, yet Qt's xcb windows load the GL driver
    # to pick their visual; Mesa's software driver, unloaded at exit, leaves an
    # allocation the leak checker can neither place nor be told to pass over.
    export QT_XCB_GL_INTEGRATION=none
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$ZV_ROOT/tests/lsan.supp:print_suppressions=0"
    export ZV_SOURCE_DIR="$ZV_ROOT"
}

# Gives the private sound server its default output and input back (a test
# stopped at its time limit takes the recorder's device watcher with it,
# which would have given them back).
zv_test_default_devices() {
    pactl set-default-sink zv_speakers
    pactl set-default-source zv_mic.monitor
}

zv_test_session_stop() {
    [[ -n "$ZV_PULSE_PID" ]] && kill "$ZV_PULSE_PID" 2>/dev/null && wait "$ZV_PULSE_PID" 2>/dev/null
    [[ -n "$ZV_XVFB_PID" ]] && kill "$ZV_XVFB_PID" 2>/dev/null && wait "$ZV_XVFB_PID" 2>/dev/null
    [[ -n "${ZV_KEEP_RUNDIR:-}" || -z "$ZV_RUNDIR" ]] || rm -rf "$ZV_RUNDIR"
    return 0
}
