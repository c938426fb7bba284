#!/usr/bin/env bash
# `cpack -G DEB` from the build folder makes a package that installs the
# viewer, zedhelp, both man pages and the vim files where Debian looks.
#
#   tests/packaging/deb_contents_test.sh BUILD_DIR
set -euo pipefail
build=$1
if ! command -v dpkg-deb >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
  echo "dpkg-deb or dpkg-shlibdeps is missing: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >cpack.log 2>&1) || {
  cat "$work/cpack.log" >&2
  exit 1
}
package=$(ls "$work"/*.deb)
dpkg-deb -c "$package" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/contents.txt"
status=0
for path in /usr/bin/ZEDIRU.exe /usr/bin/zedhelp \
  /usr/share/man/man1/zediru.1 /usr/share/man/man1/zedhelp.1 \
  /usr/share/vim/vimfiles/syntax/zhs.vim /usr/share/vim/vimfiles/ftdetect/zhs.vim; do
  if ! grep -qx "$path" "$work/contents.txt"; then
    echo "the package lacks $path" >&2
    status=1
  fi
done
dpkg-deb -f "$package" Depends | grep -q libtinfo || {
  echo "the package does not depend on the terminfo library (tinfo)" >&2
  status=1
}
[ $status -eq 0 ] && echo "$(basename "$package") holds every file"
exit $status
