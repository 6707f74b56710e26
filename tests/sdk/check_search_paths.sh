#!/bin/bash
# Every ELF file under a tree has a library search path (RPATH, RUNPATH) without empty entries:
# the loader takes an empty entry as the current directory, so a library planted wherever the
# program is started from would be loaded into it. With --origin, every entry is also relative
# to the file itself ($ORIGIN), as an installed tree's must be to work wherever it is put.
#
# --skip leaves out a directory inside the trees (one that another test is filling meanwhile).
#
#   check_search_paths.sh [--origin] [--skip DIR]... READELF TREE...
set -euo pipefail
origin=no
skips=()
while [[ ${1:-} == --* ]]; do
    case $1 in
    --origin) origin=yes; shift ;;
    --skip) skips+=(-path "$2" -prune -o); shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
readelf=$1
shift
status=0
checked=0
while IFS= read -r -d '' file; do
    [[ $(head -c 4 "$file" 2>/dev/null | od -An -tx1 | tr -d ' \n') == 7f454c46 ]] || continue
    # A file another test is still writing is no ELF yet to readelf; it is passed over.
    dynamic=$("$readelf" -d -W "$file" 2>/dev/null) || continue
    checked=$((checked + 1))
    while IFS= read -r line; do
        [[ $line =~ \((RPATH|RUNPATH)\).*\[(.*)\]$ ]] || continue
        path=${BASH_REMATCH[2]}
        IFS=: read -r -a entries <<<"$path:"
        # read's split drops one empty field at the end: the ':' added is what it drops, so a
        # path ending in ':' keeps its empty last entry.
        for entry in "${entries[@]}"; do
            if [[ -z $entry ]]; then
                echo "$file: ${BASH_REMATCH[1]} [$path] has an empty entry (the current directory)" >&2
                status=1
                break
            fi
            if [[ $origin == yes && $entry != '$ORIGIN' && $entry != '$ORIGIN/'* ]]; then
                echo "$file: ${BASH_REMATCH[1]} [$path] has an entry not relative to the file: $entry" >&2
                status=1
                break
            fi
        done
    done <<<"$dynamic"
done < <(find "$@" "${skips[@]}" -name CMakeFiles -prune -o -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) -print0)
if ((checked == 0)); then
    echo "no ELF file under $*" >&2
    exit 1
fi
exit $status
