#!/usr/bin/env bash
# Installs the Debian packages of a list (packages.txt unless another list is named) that this
# machine lacks; does nothing when all are present, so the build commands can call it every time.
# A package of another architecture ("wine32:i386") is installed first, with that architecture
# added: installing it upgrades some of the system's own packages to match, which must happen
# before the others are chosen.
#   scripts/install-deps.sh [LIST...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=("$here/packages.txt")
mapfile -t wanted < <(cat "${lists[@]}" | grep -v -E '^\s*(#|$)')
foreign=()
native=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    case $pkg in
      *:*) foreign+=("$pkg") ;;
      *) native+=("$pkg") ;;
    esac
  fi
done
[ ${#foreign[@]} -eq 0 ] && [ ${#native[@]} -eq 0 ] && exit 0
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
for pkg in "${foreign[@]}"; do
  arch=${pkg##*:}
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    echo "Adding the $arch architecture for $pkg"
    "${sudo[@]}" dpkg --add-architecture "$arch"
  fi
done
# Another installer may hold the package lock for a while; wait for it rather than fail.
"${apt[@]}" update -q
if [ ${#foreign[@]} -gt 0 ]; then
  echo "Installing first: ${foreign[*]}"
  "${apt[@]}" install -y -q --no-install-recommends "${foreign[@]}"
fi
if [ ${#native[@]} -gt 0 ]; then
  echo "Installing: ${native[*]}"
  "${apt[@]}" install -y -q --no-install-recommends "${native[@]}"
fi
