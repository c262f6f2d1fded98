#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` in the build folder, then the .deb is
# unpacked with dpkg -x into a scratch root, its file list and control
# fields are checked, lintian reports no error and apt-get resolves its
# dependencies.
# Usage: deb_test.sh BUILD_DIR VERSION
set -u
BUILD=$1
VERSION=$2
for tool in cpack dpkg-deb lintian apt-get; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A package folder of this test's own, so that a parallel build is left alone.
(cd "$BUILD" && cpack -G DEB -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log"; fail "cpack failed"; }
deb=$(ls "$WORK"/pkg/tavo_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "cpack made no tavo_*.deb"
[ "$(basename "$deb")" = "tavo_${VERSION}_$(dpkg --print-architecture).deb" ] || fail "package file named $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tavo ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$VERSION" ] || fail "Version: $(field Version)"
[ "$(field Section)" = hamradio ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
field Depends | grep -q 'libc6' || fail "Depends computed without libc6: $(field Depends)"
field Depends | grep -q 'libvterm' || fail "Depends computed without libvterm: $(field Depends)"
desc=$(field Description)
[ "$(echo "$desc" | wc -l)" -ge 4 ] || fail "the long description is missing: $desc"

dpkg -x "$deb" "$WORK/root" || fail "dpkg -x failed"
(cd "$WORK/root" && find . -type f | sort) >"$WORK/files"
cat >"$WORK/expected" <<LIST
./usr/bin/tavo
./usr/bin/tavo-edit
./usr/bin/tavo-log
./usr/share/bash-completion/completions/tavo-log
./usr/share/doc/tavo/README.md
./usr/share/doc/tavo/changelog.gz
./usr/share/doc/tavo/copyright
./usr/share/man/man1/tavo-edit.1.gz
./usr/share/man/man1/tavo-log.1.gz
./usr/share/man/man1/tavo.1.gz
./usr/share/tavo/EDITOR.HLP
LIST
diff -u "$WORK/expected" "$WORK/files" || fail "the package's files differ from the list above"
"$WORK/root/usr/bin/tavo-log" --version | grep -qx "tavo-log $VERSION" || fail "the packaged tavo-log has another version"
zcat "$WORK/root/usr/share/man/man1/tavo.1.gz" | grep -q '^\.TH TAVO 1' || fail "tavo.1.gz is not the manual page"

lintian --tag-display-limit 0 "$deb" >"$WORK/lintian.log" 2>&1
grep -v 'running with root privileges' "$WORK/lintian.log"
grep -q '^E:' "$WORK/lintian.log" && fail "lintian reports errors"

apt-get install --simulate -q "$deb" >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; fail "apt-get cannot resolve the package's dependencies"; }
grep -q '^Inst tavo\|^Conf tavo' "$WORK/apt.log" || { cat "$WORK/apt.log"; fail "apt-get would not install tavo"; }
echo "PASS: $(basename "$deb"): $(wc -l <"$WORK/files") files, fields and dependencies sound, lintian without errors"
