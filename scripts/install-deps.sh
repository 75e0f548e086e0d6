#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need. Run as root.
set -euo pipefail
packages=(
    cmake g++ make pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libicu-dev locales
    unixodbc unixodbc-dev odbc-postgresql libsqliteodbc odbc-mariadb
    postgresql-15 postgresql-client-15 sqlite3
    mariadb-server mariadb-client odbc-mariadb
    qt6-base-dev qt6-base-dev-tools libgl-dev
    fonts-noto-cjk openbox
    xvfb xauth xdotool x11-utils imagemagick
    dpkg-dev file debootstrap appstream desktop-file-utils lintian
    clang libclang-rt-14-dev llvm-14 clang-format
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
