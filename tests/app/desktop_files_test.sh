#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what the desktop
# reads from it: a valid entry that opens files by path, the icons, and a
# project type found by its name and by its first bytes.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
share=$prefix/share
entry=$share/applications/io.oxapaint.OxaPaint.desktop

desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx 'Exec=oxapaint %F' "$entry" || fail "the entry must start the program with file paths (%F)"
grep -q '%U' "$entry" && fail "the entry must not take URLs"
for type in image/png image/jpeg image/webp image/x-exr application/x-oxapaint-project; do
  grep -q "^MimeType=.*$type;" "$entry" || fail "the entry does not offer $type"
done
for size in 32x32 128x128 256x256; do
  icon=$share/icons/hicolor/$size/apps/io.oxapaint.OxaPaint.png
  [[ -s "$icon" ]] || fail "no $size icon"
  [[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] || fail "the $size icon is not a PNG"
done

# The mime database built from the installed type knows projects by their
# extension and by the OXAP0001 signature.
[[ -f $share/mime/packages/io.oxapaint.OxaPaint.xml ]] || fail "no mime type installed"
update-mime-database "$share/mime"
grep -q 'application/x-oxapaint-project:\*\.oxap' "$share/mime/globs2" || fail "*.oxap is not known"
grep -aq 'OXAP0001' "$share/mime/magic" || fail "the OXAP0001 signature is not known"
echo "desktop files: ok"
