#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
# The DS image's tests run it in DeSmuME (desmume-cli) on a virtual X display
# (xvfb), press its keys with xdotool, capture its screens with ImageMagick's
# import and fake the host's clock, which DeSmuME's DS clock reads, with
# libfaketime (faketime).
set -eu

PACKAGES="cmake ninja-build g++ make python3 googletest libgtest-dev \
gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib \
libmgba-dev console-setup-linux libpng-dev libsdl2-dev libelf-dev libx11-dev \
desmume xvfb xdotool imagemagick faketime"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "error: these Debian packages are missing and I am not root:$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive

# apt-get, with its errors kept back: a package lock held by another
# installation (apt, dpkg, an unattended upgrade) is said plainly, anything
# else as apt-get says it. "Unable to lock/acquire" also follows a lock file
# that cannot be opened at all, so only "Could not get lock" means held.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
apt() {
    status=0
    $SUDO apt-get "$@" 2>"$errors" || status=$?
    if [ "$status" -ne 0 ] && grep -q 'Could not get lock' "$errors"; then
        echo "error: another installation is running (it holds the package lock); wait for it to finish and run the command again" >&2
        exit 1
    fi
    cat "$errors" >&2
    [ "$status" -eq 0 ] || exit 1
}
apt update -q
# shellcheck disable=SC2086
apt install -y -q --no-install-recommends $missing
