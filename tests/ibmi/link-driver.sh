#!/bin/sh
# Points the registration of the test driver that imitates IBM i Access ODBC (scripts/testdb.sh)
# at this build's driver: AS400_TEST_IBMI_DRIVER_LINK -> DRIVER, replaced in one step. Without
# the test databases' settings there is nothing to point.
# Usage: link-driver.sh DRIVER
set -eu
link=${AS400_TEST_IBMI_DRIVER_LINK:-}
[ -n "$link" ] || exit 0
driver=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
ln -sfn "$driver" "$link.$$"
mv -Tf "$link.$$" "$link"
