#!/usr/bin/env bash
# The Debian package: lintian finds no error in it (and no warning but those the README lists),
# it installs into an empty root and is removed from it without a file left behind, its binaries
# are stripped and start, its manual pages are compressed, and its desktop entry and AppStream
# metainfo pass their validators.
# Usage: debian_package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" ||
  { cat "$work/cpack.log"; fail "cpack could not make the package"; }
deb=$(find "$work/out" -maxdepth 1 -name 'votamberlit_*.deb' | head -n 1)
[[ -n $deb ]] || fail "no package was made"

# Warnings the README explains; anything else lintian says fails the test.
allowed='^W: votamberlit: initial-upload-closes-no-bugs '
findings=$(lintian --pedantic "$deb" 2>/dev/null | grep -E '^[EWIP]: ' || true)
unexpected=$(grep -v -E "$allowed" <<<"$findings" | grep -E '^[EW]: ' || true)
[[ -z $unexpected ]] || fail "lintian: $unexpected"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libstdc++6 libqt6widgets6; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

# An empty root with a dpkg database of its own: what installing puts there, removing takes away.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root=(dpkg --root="$root" --log=/dev/null --force-depends --force-not-root --force-script-chrootless)
"${dpkg_root[@]}" -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "dpkg -i"; }
for file in usr/bin/votamberlit usr/bin/votamberlit-cut usr/lib/votamberlit/votamberlit \
  usr/share/man/man1/votamberlit-cut.1.gz usr/share/man/man1/votamberlit.1.gz \
  usr/share/bash-completion/completions/votamberlit-cut usr/share/doc/votamberlit/copyright \
  usr/share/applications/votamberlit.desktop usr/share/metainfo/org.quorran_programs.votamberlit.metainfo.xml; do
  [[ -e $root/$file ]] || fail "$file is not in the package"
done
for binary in usr/bin/votamberlit-cut usr/lib/votamberlit/votamberlit; do
  if readelf -S "$root/$binary" | grep -q -E '\.(debug_info|symtab)'; then
    fail "$binary is not stripped"
  fi
done
[[ $("$root/usr/bin/votamberlit-cut" --version) == "votamberlit-cut 1.167B" ]] ||
  fail "the packaged votamberlit-cut does not start"
gzip -t "$root/usr/share/man/man1/votamberlit-cut.1.gz" || fail "the manual page is not gzip"
desktop-file-validate "$root/usr/share/applications/votamberlit.desktop" ||
  fail "the desktop entry does not validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.quorran_programs.votamberlit.metainfo.xml" \
  >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "the metainfo does not validate"; }

"${dpkg_root[@]}" -r votamberlit >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg -r"; }
left=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o \( -type f -o -type l \) -print)
[[ -z $left ]] || fail "removing left files behind: $left"
echo "the Debian package is clean: it installs, starts and is removed"
