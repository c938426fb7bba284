#!/usr/bin/env bash
# `cpack -G DEB` from the build folder makes a package that installs the
# viewer (and `zediru`, the command that runs it), zedhelp, both man pages
# (compressed), the documentation folder, zedhelp's bash completion and
# the vim files where Debian looks; with `lintian`, that lintian finds no
# error in it.
#
#   tests/packaging/deb_contents_test.sh BUILD_DIR contents|lintian
set -euo pipefail
build=$1
check=$2
if ! command -v dpkg-deb >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
  echo "dpkg-deb or dpkg-shlibdeps is missing: skipped"
  exit 77
fi
if [ "$check" = lintian ] && ! command -v lintian >/dev/null; then
  echo "lintian is missing (Debian package lintian): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >cpack.log 2>&1) || {
  cat "$work/cpack.log" >&2
  exit 1
}
package=$(ls "$work"/*.deb)

if [ "$check" = lintian ]; then
  # Errors fail; warnings are shown for the reader of the log. lintian
  # leaves a cache file in its TMPDIR, so it gets the test's own.
  mkdir "$work/tmp"
  TMPDIR="$work/tmp" lintian --tag-display-limit 0 "$package" 2>/dev/null | tee "$work/lintian.txt"
  if grep -q '^E:' "$work/lintian.txt"; then
    echo "lintian finds errors in $(basename "$package")" >&2
    exit 1
  fi
  echo "lintian finds no error in $(basename "$package")"
  exit 0
fi

dpkg-deb -c "$package" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/contents.txt"
status=0
doc=/usr/share/doc/zediru
for path in /usr/bin/ZEDIRU.exe /usr/bin/zediru /usr/bin/zedhelp \
  /usr/share/bash-completion/completions/zedhelp \
  /usr/share/man/man1/zediru.1.gz /usr/share/man/man1/zedhelp.1.gz /usr/share/man/man1/ZEDIRU.exe.1.gz \
  $doc/copyright $doc/changelog.gz $doc/source-language.md.gz $doc/examples/example.zhs \
  /usr/share/vim/vimfiles/syntax/zhs.vim /usr/share/vim/vimfiles/ftdetect/zhs.vim \
  /usr/share/vim/vimfiles/ftplugin/zhs.vim /usr/share/vim/vimfiles/compiler/zedhelp.vim; do
  if ! grep -qx "$path" "$work/contents.txt"; then
    echo "the package lacks $path" >&2
    status=1
  fi
done
dpkg-deb -f "$package" Depends | grep -q libtinfo || {
  echo "the package does not depend on the terminfo library (tinfo)" >&2
  status=1
}
# Depends names each package once, however many programs need it.
repeated=$(dpkg-deb -f "$package" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort | uniq -d)
if [ -n "$repeated" ]; then
  echo "Depends names more than once: $repeated" >&2
  status=1
fi
# The installed files work: the man page reads, the example checks clean,
# and the copyright file is the machine-readable kind.
dpkg-deb -x "$package" "$work/root"
gzip -dc "$work/root/usr/share/man/man1/zedhelp.1.gz" | grep -q '^\.TH' || {
  echo "zedhelp.1.gz is not a man page" >&2
  status=1
}
"$work/root/usr/bin/zedhelp" check --werror "$work/root$doc/examples/example.zhs" || status=1
# `zediru` is a relative link to the program file, and runs the viewer.
link=$(readlink "$work/root/usr/bin/zediru" || true)
[ "$link" = ZEDIRU.exe ] || {
  echo "/usr/bin/zediru is not a link to ZEDIRU.exe beside it: '$link'" >&2
  status=1
}
version=$("$work/root/usr/bin/zediru" --version 2>&1) || true
case $version in
  ZEDiru*) ;;
  *)
    echo "zediru --version does not run the viewer: '$version'" >&2
    status=1
    ;;
esac
usage=$("$work/root/usr/bin/zediru" "/?" 2>&1) || true
grep -q 'ZEDIRU \[topic name\]' <<<"$usage" || {
  echo "zediru /? does not print the viewer's usage: '$usage'" >&2
  status=1
}
head -1 "$work/root$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' || {
  echo "the copyright file is not in the machine-readable format" >&2
  status=1
}
grep -q '^License: MIT$' "$work/root$doc/copyright" || {
  echo "the copyright file does not give the MIT licence" >&2
  status=1
}
gzip -dc "$work/root/usr/share/man/man1/zedhelp.1.gz" | grep -q "$doc/source-language.md.gz" || {
  echo "zedhelp.1 does not name the installed $doc/source-language.md.gz" >&2
  status=1
}
[ $status -eq 0 ] && echo "$(basename "$package") holds every file"
exit $status
