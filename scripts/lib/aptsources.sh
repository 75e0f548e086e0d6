# The Debian archives this machine's apt is configured with, for building other roots from the
# same mirrors. Source it; functions only.

# apt_sources [ETC_APT]: one line per enabled binary source and suite, "URI SUITE COMPONENTS...
# [signed-by=FILE]", from sources.list, sources.list.d/*.list and deb822 sources.list.d/*.sources.
apt_sources() {
    local etc=${1:-/etc/apt} f
    for f in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk '
            { sub(/#.*/, "") }
            $1 != "deb" { next }
            {
                signed = ""; i = 2
                if ($2 ~ /^\[/) {
                    opts = ""
                    for (; i <= NF; i++) { opts = opts " " $i; if ($i ~ /\]$/) { i++; break } }
                    gsub(/[\[\]]/, "", opts)
                    n = split(opts, o, " ")
                    for (k = 1; k <= n; k++) if (o[k] ~ /^signed-by=/) signed = o[k]
                }
                uri = $i; suite = $(i + 1); comps = ""
                for (k = i + 2; k <= NF; k++) comps = comps " " $k
                print uri, suite comps (signed != "" ? " " signed : "")
            }' "$f"
    done
    for f in "$etc"/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk '
            function flush(   nu, ns, u, s, t, ok, k, nt) {
                if (!(("types") in field)) { delete field; return }
                nt = split(field["types"], t, " "); ok = 0
                for (k = 1; k <= nt; k++) if (t[k] == "deb") ok = 1
                if (tolower(field["enabled"]) == "no") ok = 0
                if (ok) {
                    nu = split(field["uris"], u, " "); ns = split(field["suites"], s, " ")
                    for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
                        print u[i], s[j], field["components"] \
                            (field["signed-by"] ~ /^\// ? " signed-by=" field["signed-by"] : "")
                }
                delete field
            }
            /^#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]/ { if (key != "") field[key] = field[key] " " $0; next }
            {
                key = tolower(substr($0, 1, index($0, ":") - 1))
                field[key] = substr($0, index($0, ":") + 1)
                sub(/^[ \t]+/, "", field[key]); sub(/[ \t]+$/, "", field[key])
            }
            END { flush() }' "$f" | awk '{ $1 = $1; print }'
    done
}

# apt_mirror SUITE: the first configured archive that carries SUITE (e.g. bookworm).
apt_mirror() {
    apt_sources | awk -v suite="$1" '$2 == suite { print $1; exit }'
}
