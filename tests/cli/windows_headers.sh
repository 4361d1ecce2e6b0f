#!/usr/bin/env bash
# What Windows reads of the programs before it runs them, as objdump shows it: the header names
# Vista (6.0), the oldest system whose calls they make, as the oldest it runs on, and each carries
# a version resource and a manifest whose supportedOS list starts at Vista too.
#   windows_headers.sh OBJDUMP PROGRAM|ORIGINAL_NAME|MANIFEST_WORDS... [...]
# MANIFEST_WORDS: what that program's manifest holds beside the supportedOS list, ','-separated.
set -u
objdump=${1:?usage: windows_headers.sh OBJDUMP PROGRAM|ORIGINAL_NAME|MANIFEST_WORDS...}
shift
failures=0
fail() {
  echo "FAIL $name: $*"
  failures=$((failures + 1))
}

vista='{e2011457-1546-43c5-a5fe-008deee3d3f0}'
windows10='{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'
for row in "$@"; do
  IFS='|' read -r program original words <<<"$row"
  name=$(basename "$program")
  headers=$("$objdump" -p "$program") || {
    fail "objdump cannot read it"
    continue
  }
  for field in MajorOSystemVersion:6 MinorOSystemVersion:0 MajorSubsystemVersion:6 \
    MinorSubsystemVersion:0; do
    got=$(awk -v key="${field%%:*}" '$1 == key { print $2 }' <<<"$headers")
    [[ $got == "${field#*:}" ]] || fail "${field%%:*} is '$got', not ${field#*:}"
  done
  # The resource types: 16 the version, 24 the manifest.
  for type in 0x000010 0x000018; do
    sed -n '/Resource Directory section/,$p' <<<"$headers" | grep -q "^0[0-9a-f]*   Entry: ID: $type," ||
      fail "no resource of type $type"
  done
  # The version resource's strings are UTF-16; the manifest is stored as its UTF-8 text.
  strings -el "$program" | grep -qx "$original" || fail "the version resource does not name $original"
  manifest=$(strings -n 8 "$program" | sed -n '/<assembly /,/<\/assembly>/p')
  [[ -n $manifest ]] || fail "no manifest"
  IFS=, read -ra wanted <<<"$words"
  for word in "$vista" "$windows10" "${wanted[@]}"; do
    grep -qF -- "$word" <<<"$manifest" || fail "the manifest lacks $word"
  done
done

((failures == 0)) || exit 1
echo "the programs' headers, versions and manifests are as they should be"
