#!/usr/bin/env bash
# The installed SDK, from outside: install the build into an empty prefix, build the example
# plug-in against that prefix alone (CMake, then pkg-config), run it in the installed
# emulator through every plug-in operation and compare its screenshot, and run the installed
# Nubesko build too.
#
#   test_installed_sdk.sh SOURCE_DIR BUILD_DIR WORK_DIR REFERENCE_DIR
#
# Everything is made in WORK_DIR (in the build tree), never in /tmp: the emulators run with
# --private-tmp, and TMPDIR points into WORK_DIR for the compilers. With NUBESKO_UPDATE_REFERENCES=1
# a missing or different reference is written instead of failing.
set -euo pipefail

source_dir=$(realpath "$1")
build_dir=$(realpath "$2")
work=$3
references=$4

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/tmp"
work=$(realpath "$work")
export TMPDIR=$work/tmp
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

# Nothing installed may lead back into the trees it came from: no text file names them and no
# program or library has them on its search path.
if grep -rIl -e "$source_dir" -e "$build_dir" "$prefix" >"$work/leaks.txt"; then
    cat "$work/leaks.txt" >&2
    fail "installed files name the source or build tree"
fi
while IFS= read -r -d '' file; do
    if readelf -d "$file" 2>/dev/null | grep -E '\((RPATH|RUNPATH)\)' | grep -v '\[\$ORIGIN' ; then
        fail "$file has a search path that is not relative to itself"
    fi
done < <(find "$prefix" -type f \( -perm -u+x -o -name '*.so' \) -print0)

cp -r "$source_dir/examples/clockline" "$work/cmake-src"
cp -r "$source_dir/examples/clockline" "$work/pc-src"
cp "$references/clockline.png" "$work/reference.png" 2>/dev/null || true
mkdir -m 700 "$work/xdg"

# The steps below, run as `bash -c STEPS` with the trees hidden where that can be had.
steps=$(cat <<'STEPS'
set -euo pipefail
prefix=$1; work=$2
export XDG_RUNTIME_DIR=$work/xdg TMPDIR=$work/tmp

cmake -S "$work/cmake-src" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/cmake-configure.log"
cmake --build "$work/cmake-build" >"$work/cmake-build.log"
PKG_CONFIG_PATH=$prefix/lib/pkgconfig make -s -C "$work/pc-src" BUILD=gen3-y90 PLATFORM=gen3 \
    SCREEN_WIDTH=240 SCREEN_HEIGHT=320 >"$work/pc-build.log"

# Each library: every plug-in operation, the screenshot compared exactly.
run() {
    local name=$1 build=$2 library=$3
    local dir=$work/run-$name
    mkdir -p "$dir"
    { cat "$work/cmake-src/tour.txt"; echo "expect-screenshot $work/reference.png"; } >"$dir/tour.txt"
    (cd "$dir" && "$prefix/bin/nubesko-emu" --build "$build" --library "$library" --private-tmp \
        --home "$dir/home" --script tour.txt >"$dir/transcript.txt" 2>"$dir/errors.txt") || {
        cat "$dir/transcript.txt" "$dir/errors.txt"; echo "FAIL: the $name run ended with an error" >&2; return 1; }
}
run cmake gen1 "$work/cmake-build/libclockline-gen1.so"
run pkg-config gen3-y90 "$work/pc-src/libclockline-gen3-y90.so"
"$prefix/bin/nubesko-emu" --build gen2-r1 --private-tmp --home "$work/home-nubesko" --info >"$work/nubesko-info.txt"
STEPS
)

runner=(bash -c "$steps" steps "$prefix" "$work")
hide=$(cat <<'HIDE'
set -euo pipefail
keep=$1; shift
# Every directory of the tree that does not lead to `keep` gets an empty tmpfs over it.
hide_around() {
    local dir=$1 entry
    for entry in "$dir"/* "$dir"/.[!.]*; do
        [[ -d $entry && ! -L $entry ]] || continue
        if [[ $keep == "$entry" || $keep == "$entry"/* ]]; then
            [[ $keep == "$entry" ]] || hide_around "$entry"
        else
            mount -t tmpfs -o size=1m hidden "$entry"
        fi
    done
}
for tree in "${@:1:2}"; do
    if [[ $keep == "$tree"/* ]]; then hide_around "$tree"; else mount -t tmpfs -o size=1m hidden "$tree"; fi
done
[[ ! -e $2/platform/core/qobject.h ]] || { echo "FAIL: the source tree is still in view" >&2; exit 1; }
shift 2
exec "$@"
HIDE
)
if unshare --mount --propagation private true 2>/dev/null; then
    namespace=(unshare --mount --propagation private)
elif unshare --mount --map-root-user --propagation private true 2>/dev/null; then
    namespace=(unshare --mount --map-root-user --propagation private)
else
    namespace=()
fi
if [[ ${#namespace[@]} -gt 0 ]]; then
    echo "sdk: the source tree and the build's outputs are hidden from the steps"
    "${namespace[@]}" bash -c "$hide" hide "$work" "$source_dir" "$build_dir" "${runner[@]}" || status=$?
else
    echo "sdk: no mount namespace here; the steps run with the trees in view"
    "${runner[@]}" || status=$?
fi
if [[ ${status:-0} -ne 0 ]]; then
    for log in "$work"/*.log; do echo "== $log"; tail -n 30 "$log"; done
    if [[ ${NUBESKO_UPDATE_REFERENCES:-} == 1 && -f $work/run-cmake/clockline.png ]]; then
        mkdir -p "$references"
        cp "$work/run-cmake/clockline.png" "$references/clockline.png"
        echo "sdk: reference written: $references/clockline.png"
    fi
    fail "the steps against the installed SDK failed (status $status)"
fi

# The emulator names the plug-in it hosts, and only that one.
for run in cmake pkg-config; do
    transcript=$work/run-$run/transcript.txt
    for line in 'plug-in: pluginName() "Clockline", pluginRect() 20,272 219,295, pluginSize() 2x1' \
                'plug-in: setFocused(true)' 'plug-in: keyPressed(53), key 5' 'plug-in: setEditMode(true)' \
                'plug-in: moveTo(20,200), pluginRect() now 20,200 219,223' \
                'plug-in: suspend(), another application is in front' 'plug-in: languageChanged(), the built-in texts' \
                'settings: opening "Clockline"' 'plug-in: destroyed' 'expect-plugin live: ok' \
                "expect-screenshot $work/reference.png: ok (largest difference 0, tolerance 0)"; do
        grep -qxF -- "$line" "$transcript" || { cat "$transcript"; fail "$run: no line '$line'"; }
    done
    # Paths into the test's own folder may hold the word (a checkout in /tmp/nubesko-…); only
    # what the emulator says of the plug-in counts.
    if sed "s|$work|WORK|g" "$transcript" | grep -i 'nubesko' | grep -v '^qcop socket: ' | grep -v '^home: '; then
        fail "$run: the transcript names Nubesko while hosting another plug-in"
    fi
    [[ -d $work/run-$run/home/local/plugins/Clockline ]] || fail "$run: no data directory local/plugins/Clockline"
done
grep -qxF 'pluginName: Nubesko' "$work/nubesko-info.txt" || { cat "$work/nubesko-info.txt"; fail "the installed Nubesko build"; }
grep -qF "library: $prefix/" "$work/nubesko-info.txt" || fail "the installed emulator loaded a library from outside the prefix"
echo "sdk: installed, built with CMake and pkg-config, run; screenshots match"
