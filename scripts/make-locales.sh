#!/usr/bin/env bash
# Compiles the C library locales named (e.g. de_DE.UTF-8) from Debian's locale sources into DIR,
# for tests that run with LOCPATH=DIR; the system's locale configuration is left alone. A locale
# already in DIR is kept, so this is quick after the first run.
set -euo pipefail
dir=${1:?usage: make-locales.sh DIR LOCALE...}
shift
mkdir -p "$dir"
pids=()
for name in "$@"; do
    [ -f "$dir/$name/LC_CTYPE" ] && continue
    source=${name%%.*}
    charmap=${name#*.}
    if [ ! -f "/usr/share/i18n/locales/$source" ]; then
        echo "make-locales: no locale source $source (Debian's locales package)" >&2
        exit 1
    fi
    (
        # Built aside and moved in whole, so that a run in parallel never sees half a locale.
        tmp=$(mktemp -d "$dir/.$name.XXXXXX")
        localedef --quiet -i "$source" -f "$charmap" "$tmp/$name"
        mv -T "$tmp/$name" "$dir/$name" 2>/dev/null || true
        rm -rf "$tmp"
    ) &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for name in "$@"; do
    [ -f "$dir/$name/LC_CTYPE" ] || { echo "make-locales: $name was not made" >&2; status=1; }
done
exit $status
