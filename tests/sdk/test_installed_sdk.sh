#!/usr/bin/env bash
# The installed SDK, from outside: install the build into an empty prefix, build the example
# plug-in against that prefix alone (CMake, then pkg-config; GCC and clang with -Werror; for
# the phones' CPU with the installed toolchain file), check every library with the installed
# nubesko-check-plugin, run it in the installed emulator through every plug-in operation and
# compare its screenshot (by hand and through the example's own CTest test), and run the
# installed Nubesko build too. Mistakes an author makes fail where they should: a wrong
# keyword at configure, a missing source at link, a library the phones would refuse in the
# check and with the emulator's warning.
#
#   test_installed_sdk.sh SOURCE_DIR BUILD_DIR WORK_PARENT REFERENCE_DIR [ARMEL_BUILD_DIR]
#
# With an armel build tree whose emulators are built, its cross-emulator component is
# installed into the same prefix, and the example built for armel runs in nubesko-emu-armel.
#
# Everything is made in a fresh folder under WORK_PARENT (in the build tree), never in /tmp:
# the emulators run with --private-tmp, and TMPDIR points into it for the compilers. Two runs
# of one build tree at once each have their own. The folder is removed when the test passes.
# With NUBESKO_UPDATE_REFERENCES=1 a missing or different reference is written instead of failing.
set -euo pipefail

source_dir=$(realpath "$1")
build_dir=$(realpath "$2")
parent=$3
references=$4
armel_dir=${5:-}

fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$parent"
work=$(mktemp -d "$(realpath "$parent")/run-XXXXXX")
mkdir -p "$work/tmp"
export TMPDIR=$work/tmp
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
cmake --install "$build_dir" --prefix "$work/dev-only" --component dev >"$work/install-dev.log" \
    || { cat "$work/install-dev.log"; fail "cmake --install --component dev"; }
armel_runner=no
if [[ -n $armel_dir && -x $armel_dir/bin/nubesko-emu-gen1 && -f $armel_dir/plugins/libnubesko-gen1.so && -d $armel_dir/skins ]]; then
    cmake --install "$armel_dir" --prefix "$prefix" --component cross-emulator >"$work/install-armel.log" \
        || { cat "$work/install-armel.log"; fail "cmake --install $armel_dir --component cross-emulator"; }
    armel_runner=yes
fi

# Nothing installed may lead back into the trees it came from: no text file names them and no
# program or library has them on its search path.
if grep -rIl -e "$source_dir" -e "$build_dir" "$prefix" >"$work/leaks.txt"; then
    cat "$work/leaks.txt" >&2
    fail "installed files name the source or build tree"
fi
# Every entry of every search path is relative to its file, and none is empty (the current
# directory). The cross emulator's copy of the target's own libraries (root/, the phone's /
# for qemu-arm) keeps the paths its distribution gave them.
bash "$source_dir/tests/sdk/check_search_paths.sh" --origin --skip "$prefix/lib/nubesko/*/root" readelf "$prefix" \
    || fail "an installed file has a search path that is not relative to itself"

cp -r "$source_dir/examples/clockline" "$work/cmake-src"
cp -r "$source_dir/examples/clockline" "$work/pc-src"
cp "$references/clockline.png" "$work/reference.png" 2>/dev/null || true
mkdir -m 700 "$work/xdg"

# The steps below, run as `bash -c STEPS` with the trees hidden where that can be had.
steps=$(cat <<'STEPS'
set -euo pipefail
prefix=$1; work=$2; armel_runner=$3
export XDG_RUNTIME_DIR=$work/xdg TMPDIR=$work/tmp

cmake -S "$work/cmake-src" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >"$work/cmake-configure.log"
cmake --build "$work/cmake-build" >"$work/cmake-build.log"
# The author's own tests: the tour of each 240x320 build, its screenshot compared.
ctest --test-dir "$work/cmake-build" --output-on-failure >"$work/cmake-ctest.log"
PKG_CONFIG_PATH=$prefix/lib/pkgconfig make -s -C "$work/pc-src" BUILD=gen3-y90 CXXFLAGS="-O2 -Wall -Wextra -Werror" \
    >"$work/pc-build.log"

# clang, both ways, -Werror.
cmake -S "$work/cmake-src" -B "$work/clang-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" -DCLOCKLINE_BUILDS="gen1;gen3-y75" \
    >"$work/clang-configure.log"
cmake --build "$work/clang-build" >"$work/clang-build.log"
cp -r "$work/pc-src" "$work/pc-clang-src"
make -s -C "$work/pc-clang-src" clean
PKG_CONFIG_PATH=$prefix/lib/pkgconfig make -s -C "$work/pc-clang-src" BUILD=gen1 CXX=clang++ \
    CXXFLAGS="-O2 -Wall -Wextra -Werror" >"$work/pc-clang-build.log"

# The author's test fails when the screen differs from the reference.
cp -r "$work/cmake-src" "$work/wrong-src"
cp "$prefix/share/nubesko/pictures/sun.png" "$work/wrong-src/references/clockline.png"
cmake -S "$work/wrong-src" -B "$work/wrong-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCLOCKLINE_BUILDS=gen1 \
    >"$work/wrong-configure.log"
cmake --build "$work/wrong-build" >"$work/wrong-build.log"
if ctest --test-dir "$work/wrong-build" >"$work/wrong-ctest.log" 2>&1; then
    echo "FAIL: the author's test passed against a wrong reference" >&2; exit 1
fi

# A typo'd keyword fails at configure; a source left out fails at link, naming the plug-in's own symbol.
cp -r "$work/cmake-src" "$work/typo-src"
sed -i 's/        SOURCES entrypoints.cpp/        SOURCE entrypoints.cpp/' "$work/typo-src/CMakeLists.txt"
if cmake -S "$work/typo-src" -B "$work/typo-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$work/typo.log" 2>&1; then
    echo "FAIL: SOURCE for SOURCES configured" >&2; exit 1
fi
grep -q "unknown arguments: SOURCE" "$work/typo.log" || { cat "$work/typo.log"; echo "FAIL: the typo is not named" >&2; exit 1; }
cp -r "$work/cmake-src" "$work/missing-src"
sed -i 's/ ClockLine.cpp / /' "$work/missing-src/CMakeLists.txt"
cmake -S "$work/missing-src" -B "$work/missing-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCLOCKLINE_BUILDS=gen1 \
    >"$work/missing-configure.log"
if cmake --build "$work/missing-build" >"$work/missing.log" 2>&1; then
    echo "FAIL: a library without ClockLine.cpp built" >&2; exit 1
fi
grep -q "ClockLine::.* is the plug-in's own" "$work/missing.log" || { cat "$work/missing.log"; echo "FAIL: the missing symbol is not named" >&2; exit 1; }
[[ ! -e $work/missing-build/libclockline-gen1.so ]] || { echo "FAIL: the refused library is left for the next build" >&2; exit 1; }

# The pkg-config files' paths are clean, and the platform's Libs carry no run path of theirs.
pc_all=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs nubesko-plugin-gen1 nubesko-platform-gen1 \
    --variable=moc nubesko-plugin-gen1)
[[ $pc_all != *//* ]] || { echo "FAIL: a double slash in the pkg-config paths: $pc_all" >&2; exit 1; }
[[ $(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --libs nubesko-platform-gen1) != *rpath* ]] \
    || { echo "FAIL: the platform's Libs carry a run path" >&2; exit 1; }

# Two libraries the phones would refuse: linked against the platform library (its --libs), and
# built with sized deallocation. The check fails each, the emulator warns of each and runs it.
module=nubesko-plugin-gen1
flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags $module)
libs=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --libs $module)
platform_libs=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --libs nubesko-platform-gen1)
record=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --variable=platform_record $module)
sources=("$work/pc-clang-src"/{entrypoints,ClockLine,ClockLineView,ClockLineSetting,moc_ClockLine}.cpp "$record")
libdir=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --variable=libdir nubesko-platform-gen1)
# pkg-config quotes for a shell, as make's $(shell) and a build script's $(...) in a command line take it.
eval "c++ $flags -O2 -I\"\$work/pc-clang-src\" \"\${sources[@]}\" $libs $platform_libs -Wl,-rpath,\"\$libdir\" \
    -o \"\$work/linked.so\"" 2>"$work/linked.log"
eval "c++ $flags -fsized-deallocation -O2 -I\"\$work/pc-clang-src\" \"\${sources[@]}\" $libs -o \"\$work/sized.so\"" \
    2>"$work/sized.log"
for bad in linked:'needs libnubesko-platform-gen1.so' sized:'references sized operator delete'; do
    name=${bad%%:*} finding=${bad#*:}
    if "$prefix/bin/nubesko-check-plugin" "$work/$name.so" >"$work/check-$name.txt"; then
        cat "$work/check-$name.txt"; echo "FAIL: the check passed $name.so" >&2; exit 1
    fi
    grep -qF "$finding" "$work/check-$name.txt" || { cat "$work/check-$name.txt"; echo "FAIL: $name.so: no '$finding'" >&2; exit 1; }
    "$prefix/bin/nubesko-emu" --build gen1 --library "$work/$name.so" --private-tmp --home "$work/home-$name" --info \
        >"$work/info-$name.txt" 2>"$work/warn-$name.txt" || { cat "$work/warn-$name.txt"; echo "FAIL: $name.so did not load" >&2; exit 1; }
    grep -q "the phones would refuse it: $finding" "$work/warn-$name.txt" \
        || { cat "$work/warn-$name.txt"; echo "FAIL: no warning for $name.so" >&2; exit 1; }
done

# For the phones' CPU, with the installed toolchain file and with pkg-config; checked. The targets
# carry the phones' code flags over a project's own (-march=armv7-a here); without them the
# check names the newer architecture.
if command -v arm-linux-gnueabi-g++ >/dev/null; then
    cmake -S "$work/cmake-src" -B "$work/armel-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/share/nubesko/sdk/arm-linux-gnueabi.cmake" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
        -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror -march=armv7-a" -DCLOCKLINE_BUILDS="gen1;gen3-y90" \
        >"$work/armel-configure.log"
    cmake --build "$work/armel-build" >"$work/armel-build.log"
    cp -r "$work/pc-src" "$work/pc-armel-src"
    make -s -C "$work/pc-armel-src" clean
    arm=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --variable=arm_cflags nubesko-plugin-gen3-y90)
    PKG_CONFIG_PATH=$prefix/lib/pkgconfig make -s -C "$work/pc-armel-src" BUILD=gen3-y90 CXX=arm-linux-gnueabi-g++ \
        ARCH_CFLAGS="$arm" CXXFLAGS="-O2 -Wall -Wextra -Werror" >"$work/pc-armel-build.log"
    "$prefix/bin/nubesko-check-plugin" --build gen1 "$work/armel-build/libclockline-gen1.so" >"$work/armel-check.txt"
    "$prefix/bin/nubesko-check-plugin" --build gen3-y90 "$work/armel-build/libclockline-gen3-y90.so" \
        "$work/pc-armel-src/libclockline-gen3-y90.so" >>"$work/armel-check.txt"
    grep -c ': ok: platform .*, ARM;' "$work/armel-check.txt" | grep -qx 3 || { cat "$work/armel-check.txt"; echo "FAIL: armel check" >&2; exit 1; }
    # A cross consumer gets the headers' targets and the host tools, never the host's platform libraries.
    mkdir -p "$work/cross-targets"
    cat >"$work/cross-targets/CMakeLists.txt" <<'CROSS'
cmake_minimum_required(VERSION 3.25)
project(CrossTargets LANGUAGES CXX)
find_package(NubeskoPlatform 0.1 REQUIRED COMPONENTS gen1)
foreach(target NubeskoPlatform::headers-gen1 NubeskoPlatform::moc NubeskoPlatform::check-plugin)
    if(NOT TARGET ${target})
        message(FATAL_ERROR "no ${target}")
    endif()
endforeach()
if(TARGET NubeskoPlatform::gen1)
    message(FATAL_ERROR "the host's platform library imported into a cross build")
endif()
CROSS
    cmake -S "$work/cross-targets" -B "$work/cross-targets/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/share/nubesko/sdk/arm-linux-gnueabi.cmake" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
        >"$work/cross-targets.log" 2>&1 || { cat "$work/cross-targets.log"; echo "FAIL: the cross consumer's targets" >&2; exit 1; }

    cp -r "$work/pc-armel-src" "$work/pc-armel-v7-src"
    make -s -C "$work/pc-armel-v7-src" clean
    PKG_CONFIG_PATH=$prefix/lib/pkgconfig make -s -C "$work/pc-armel-v7-src" BUILD=gen3-y90 CXX=arm-linux-gnueabi-g++ \
        CXXFLAGS="-O2 -march=armv7-a" >"$work/pc-armel-v7-build.log"
    if "$prefix/bin/nubesko-check-plugin" "$work/pc-armel-v7-src/libclockline-gen3-y90.so" >"$work/armel-v7.txt"; then
        cat "$work/armel-v7.txt"; echo "FAIL: the check passed an ARMv7 library" >&2; exit 1
    fi
    grep -qF 'is built for a newer ARM architecture' "$work/armel-v7.txt" || { cat "$work/armel-v7.txt"; exit 1; }
    # Sized delete takes an unsigned int on the phones' 32-bit CPU: found there too.
    cp -r "$work/pc-armel-src" "$work/pc-armel-sized-src"
    make -s -C "$work/pc-armel-sized-src" clean
    PKG_CONFIG_PATH=$prefix/lib/pkgconfig make -s -C "$work/pc-armel-sized-src" BUILD=gen3-y90 CXX=arm-linux-gnueabi-g++ \
        ARCH_CFLAGS="$arm" CXXFLAGS="-O2 -fsized-deallocation" >"$work/pc-armel-sized-build.log"
    if "$prefix/bin/nubesko-check-plugin" "$work/pc-armel-sized-src/libclockline-gen3-y90.so" >"$work/armel-sized.txt"; then
        cat "$work/armel-sized.txt"; echo "FAIL: the check passed an ARM library with sized delete" >&2; exit 1
    fi
    grep -qF 'references sized operator delete operator delete(void*, unsigned int)' "$work/armel-sized.txt" \
        || { cat "$work/armel-sized.txt"; echo "FAIL: no sized delete found in the ARM library" >&2; exit 1; }
    # The desktop emulator names the other CPU.
    if "$prefix/bin/nubesko-emu" --build gen1 --library "$work/armel-build/libclockline-gen1.so" --private-tmp \
        --home "$work/home-armel" --info >/dev/null 2>"$work/armel-info.txt"; then
        echo "FAIL: the desktop emulator loaded an ARM library" >&2; exit 1
    fi
    grep -q "it is built for ARM (32-bit), this emulator runs on x86-64 (64-bit)" "$work/armel-info.txt" \
        || { cat "$work/armel-info.txt"; echo "FAIL: no hint of the other CPU" >&2; exit 1; }
    echo "sdk: cross-built for armel with CMake and pkg-config, checked" >"$work/armel.txt"
    if [[ $armel_runner == yes ]]; then
        # Under qemu-arm through the installed SDK, to the same screenshot: by hand and through
        # the author's own tests.
        mkdir -p "$work/run-armel"
        cp -r "$work/cmake-src/references" "$work/run-armel/"
        (cd "$work/run-armel" && "$prefix/bin/nubesko-emu-armel" --build gen1 --library "$work/armel-build/libclockline-gen1.so" \
            --private-tmp --home "$work/run-armel/home" --script "$work/cmake-src/tour.txt" >transcript.txt 2>errors.txt) \
            || { cat "$work/run-armel/transcript.txt" "$work/run-armel/errors.txt"; echo "FAIL: the armel run" >&2; exit 1; }
        cmake -S "$work/cmake-src" -B "$work/armel-build" -DCLOCKLINE_EMULATOR="$prefix/bin/nubesko-emu-armel" \
            >>"$work/armel-configure.log"
        ctest --test-dir "$work/armel-build" --output-on-failure >"$work/armel-ctest.log"
        grep -q "100% tests passed, 0 tests failed out of 2" "$work/armel-ctest.log" || { cat "$work/armel-ctest.log"; exit 1; }
        echo "sdk: run under qemu-arm by the installed nubesko-emu-armel; screenshots match" >>"$work/armel.txt"
    else
        echo "sdk: no armel build with its emulators beside this one: the run under qemu-arm is skipped" >>"$work/armel.txt"
    fi
else
    echo "sdk: no arm-linux-gnueabi-g++ (scripts/setup --arch armel): the armel steps are skipped" >"$work/armel.txt"
fi

# The SDK's component alone is an SDK: the example configures and builds against it.
cmake -S "$work/cmake-src" -B "$work/dev-only-build" -G Ninja -DCMAKE_PREFIX_PATH="$work/dev-only" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCLOCKLINE_BUILDS=gen1 >"$work/dev-only-configure.log"
cmake --build "$work/dev-only-build" >"$work/dev-only-build.log"

# Each library: every plug-in operation, the screenshot compared exactly.
run() {
    local name=$1 build=$2 library=$3
    local dir=$work/run-$name
    mkdir -p "$dir"
    cp -r "$work/cmake-src/references" "$dir/"
    { cat "$work/cmake-src/tour.txt"; echo "expect-screenshot $work/reference.png"; } >"$dir/tour.txt"
    (cd "$dir" && "$prefix/bin/nubesko-emu" --build "$build" --library "$library" --private-tmp \
        --home "$dir/home" --script tour.txt >"$dir/transcript.txt" 2>"$dir/errors.txt") || {
        cat "$dir/transcript.txt" "$dir/errors.txt"; echo "FAIL: the $name run ended with an error" >&2; return 1; }
}
run cmake gen1 "$work/cmake-build/libclockline-gen1.so"
# The run command beside the file, as the guide gives it.
(cd "$work/cmake-build" && "$prefix/bin/nubesko-emu" --build gen1 --library libclockline-gen1.so --private-tmp \
    --home "$work/home-beside" --info >"$work/beside.txt" 2>&1) || { cat "$work/beside.txt"; echo "FAIL: --library beside the file" >&2; exit 1; }
run pkg-config gen3-y90 "$work/pc-src/libclockline-gen3-y90.so"
"$prefix/bin/nubesko-emu" --build gen2-r1 --private-tmp --home "$work/home-nubesko" --info >"$work/nubesko-info.txt"
STEPS
)

runner=(bash -c "$steps" steps "$prefix" "$work" "$armel_runner")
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
cat "$work/armel.txt"
echo "sdk: installed, built with CMake and pkg-config, run; screenshots match"
rm -rf "$work"
