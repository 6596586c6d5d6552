#!/bin/bash
# The source folders include from each other without a cycle: a window folder depends on
# platform/ (and the other non-window folders) and on the windows it names, and no way of includes
# leads back to where it started. Usage: folder_dependencies.sh SRC_DIR
set -eu
src=$1
edges=$(
    for dir in "$src"/*/; do
        from=$(basename "$dir")
        for to in $(cat "$dir"* | sed -n 's|^#include "\([a-z_]*\)/.*|\1|p' | sort -u); do
            if [ "$to" != "$from" ]; then echo "$from $to"; fi
        done
    done
)
if ! echo "$edges" | tsort >/dev/null 2>/tmp/folder-loop.$$; then
    echo "the source folders include from each other in a cycle:"
    cat /tmp/folder-loop.$$
    echo "folder dependencies (from to):"
    echo "$edges"
    rm -f /tmp/folder-loop.$$
    exit 1
fi
rm -f /tmp/folder-loop.$$
echo "$edges"
