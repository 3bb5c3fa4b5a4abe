# Shared by scripts/run and scripts/test. Source it; it changes nothing by itself.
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
