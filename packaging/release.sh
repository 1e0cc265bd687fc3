#!/usr/bin/env bash
# Builds the release packages of the committed sources into dist/:
#
#   tolmsg-VERSION-win64.zip            the .exe files, self-contained and stripped,
#                                       with README, LICENSE and CHANGELOG (CR LF)
#   tolmsg-VERSION-linux-x86_64.tar.gz  statically linked programs, manual pages, docs
#   tolmsg_VERSION_amd64.deb            the Debian package
#   tolmsg-VERSION-web.zip              the browser page, when web/build.sh exists
#   SHA256SUMS                          for sha256sum -c
#
#   bash packaging/release.sh
#
# VERSION is project()'s in CMakeLists.txt. Every program and manual page that
# `cmake --install` puts in place goes into the packages. Run from a clone
# without uncommitted changes: the packages are the same bytes from any
# clone of the same commit, at any path, on any day. Everything is built under
# build/ and moved into dist/ only once every step has passed; the first
# failing step stops the script with its name.
set -euo pipefail
umask 022
export LC_ALL=C TZ=UTC
cd "$(dirname "$0")/.."
root=$PWD

step="starting"
work=""
log=/dev/null
web_built=false
finish() {
  local status=$?
  if ((status != 0)); then
    if [[ -s $log ]]; then tail -n 30 "$log" >&2; fi
    echo "release.sh: FAILED while ${step} (status ${status}); dist/ is unchanged" >&2
    if $web_built; then rm -rf "$root/dist/web"; fi
  fi
  if [[ -n $work ]]; then rm -rf "$work"; fi
  exit "$status"
}
trap finish EXIT

begin() {
  step=$1
  echo "== $step"
  if [[ -n $work ]]; then : >"$log"; fi
}

# Runs a command with its output in the step's log, shown only on failure.
quietly() {
  "$@" >>"$log" 2>&1
}

begin "checking the tools and the checkout"
for tool in git cmake ninja g++ x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres \
            x86_64-w64-mingw32-strip strip zip tar gzip dpkg-deb dpkg-shlibdeps sha256sum md5sum; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
[[ $(uname -m) == x86_64 ]] || { echo "the packages are built on x86-64 Linux" >&2; exit 1; }
git rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git clone: $root" >&2; exit 1; }
if [[ -n $(git status --porcelain) ]]; then
  echo "uncommitted changes: a release is built from a commit" >&2
  git status --short >&2
  exit 1
fi
# File dates in every package, and the date that the strip and zip tools use.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

mkdir -p build
work=$(mktemp -d "$root/build/release.XXXXXX")
log=$work/log
out=$work/out
mkdir -p "$out"

# Release builds of the installed programs only: the test suite is CI's.
configure() {
  quietly cmake -S "$root" -B "$work/$1" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DTOLMSG_BUILD_TESTS=OFF -DTOLMSG_BUILD_BENCH=OFF \
    -DTOLMSG_RELEASE_BUILD=ON "${@:2}"
}
build_and_install() {
  quietly cmake --build "$work/$1" -j2
  DESTDIR=${3:-} quietly cmake --install "$work/$1" --strip --prefix "$2"
}

begin "building the statically linked Linux programs"
configure linux-static -DTOLMSG_STATIC=ON
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/linux-static/CMakeCache.txt")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "no version in CMake: '$version'" >&2; exit 1; }
echo "   version $version"
tarball_root=$work/tarball/tolmsg-$version
build_and_install linux-static "$tarball_root"

begin "building the Linux programs for the Debian package"
configure linux-deb -DCMAKE_INSTALL_PREFIX=/usr
deb=$work/deb
build_and_install linux-deb /usr "$deb"

begin "building the Windows programs"
configure windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
build_and_install windows "$work/windows-install"

# Same owner-independent modes and the commit's date on every file.
normalise() {
  chmod -R u+rwX,go+rX,go-w "$1"
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

begin "packing the Linux tarball"
doc=$tarball_root/share/doc/tolmsg
mkdir -p "$doc"
cp README.md LICENSE CHANGELOG.md "$doc/"
normalise "$work/tarball"
tarball=tolmsg-$version-linux-x86_64.tar.gz
tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    -C "$work/tarball" -cf - "tolmsg-$version" | gzip -9n >"$out/$tarball"

# Zips a folder's contents in name order, with no owner, no extra time
# fields and the commit's date.
zip_folder() {
  (cd "$1" && find . -mindepth 1 -printf '%P\n' | sort | zip -X -9 -q -@ "$2")
}

begin "packing the Windows zip"
zip_root=$work/zip/tolmsg-$version-win64
mkdir -p "$zip_root"
cp "$work/windows-install/bin/"*.exe "$zip_root/"
# Notepad and the console's `type` want CR LF.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
crlf README.md "$zip_root/README.txt"
crlf LICENSE "$zip_root/LICENSE.txt"
crlf CHANGELOG.md "$zip_root/CHANGELOG.txt"
if [[ -f examples/tol.tbl.txt ]]; then crlf examples/tol.tbl.txt "$zip_root/tol.tbl.txt"; fi
normalise "$work/zip"
zip_folder "$work/zip" "$out/tolmsg-$version-win64.zip"

begin "packing the Debian package"
maintainer=$(sed -n 's/^Maintainer: //p' packaging/debian/control)
debdoc=$deb/usr/share/doc/tolmsg
mkdir -p "$debdoc" "$deb/DEBIAN"
find "$deb/usr/share/man" -type f ! -name '*.gz' -exec gzip -9n {} +
# As Debian's own packages are stripped: no compiler notes either.
programs=("$deb"/usr/bin/*)
strip --remove-section=.comment --remove-section=.note "${programs[@]}"
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: tolmsg"
  echo "Upstream-Contact: $maintainer"
  echo
  echo "Files: *"
  echo "Copyright: 2026 the tolmsg authors"
  echo "License: Expat"
  echo
  echo "License: Expat"
  # The license text without its title and copyright line, in the form
  # of a control file field.
  sed -n '/^Permission/,$p' LICENSE | sed 's/^$/./; s/^/ /'
} >"$debdoc/copyright"
# CHANGELOG.md's released versions, newest first, as a Debian changelog.
debian_changelog() {
  local entry_version="" entry_date="" line item=""
  flush_item() {
    if [[ -n $item ]]; then
      printf '%s\n' "$item" | tr -d '`' | fold -s -w 74 | sed '1s/^/  * /; 2,$s/^/    /; s/ *$//'
      item=""
    fi
  }
  flush_entry() {
    flush_item
    if [[ -n $entry_version ]]; then
      echo
      echo " -- $maintainer  $(date -u -R -d "$entry_date")"
      entry_version=""
    fi
  }
  while IFS= read -r line; do
    if [[ $line =~ ^##\ \[([0-9][^]]*)\]\ -\ ([0-9-]+) ]]; then
      flush_entry
      [[ -z ${first_done:-} ]] || echo
      first_done=1
      entry_version=${BASH_REMATCH[1]} entry_date=${BASH_REMATCH[2]}
      printf 'tolmsg (%s) unstable; urgency=medium\n\n' "$entry_version"
    elif [[ $line =~ ^##\  ]]; then
      flush_entry
    elif [[ -n $entry_version && $line =~ ^-\ (.*) ]]; then
      flush_item
      item=${BASH_REMATCH[1]}
    elif [[ -n $entry_version && -n $item && $line =~ ^\ +(.*) ]]; then
      item+=" ${BASH_REMATCH[1]}"
    elif [[ -n $entry_version && -z $line ]]; then
      flush_item
    fi
  done <CHANGELOG.md
  flush_entry
}
debian_changelog >"$work/changelog"
head -n 1 "$work/changelog" | grep -qF "tolmsg ($version)" ||
  { echo "CHANGELOG.md has no entry for $version on top" >&2; exit 1; }
gzip -9n <"$work/changelog" >"$debdoc/changelog.gz"
# dpkg-shlibdeps looks for debian/control in its working directory.
mkdir -p "$work/shlibdeps/debian"
printf 'Source: tolmsg\n\nPackage: tolmsg\nArchitecture: amd64\n' >"$work/shlibdeps/debian/control"
depends=$(cd "$work/shlibdeps" &&
          dpkg-shlibdeps -O "${programs[@]/#/-e}" 2>>"$log" | sed -n 's/^shlibs:Depends=//p')
[[ -n $depends ]] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# Installed-Size as dpkg counts it: KiB per file, rounded up, one per folder.
installed_size=$(cd "$deb" && find usr \( -type f -printf '%s\n' \) -o -printf '1024\n' |
                 awk '{ total += int(($1 + 1023) / 1024) } END { print total }')
sed -e "s/@VERSION@/$version/" -e "s/@DEPENDS@/$depends/" -e "s/@INSTALLED_SIZE@/$installed_size/" \
    packaging/debian/control >"$deb/DEBIAN/control"
(cd "$deb" && find usr -type f | sort | xargs md5sum) >"$deb/DEBIAN/md5sums"
normalise "$deb"
quietly dpkg-deb --root-owner-group -Zxz --build "$deb" "$out/tolmsg_${version}_amd64.deb"

if [[ -f web/build.sh ]]; then
  begin "building the browser page"
  rm -rf dist/web
  web_built=true
  quietly bash web/build.sh "$work/web-build"
  [[ -n $(ls -A dist/web 2>/dev/null) ]] || { echo "web/build.sh left dist/web empty" >&2; exit 1; }
  mv dist/web "$work/web"
  web_built=false
  normalise "$work/web"
  zip_folder "$work/web" "$out/tolmsg-$version-web.zip"
fi

begin "writing the checksums and moving the packages into dist/"
(cd "$out" && sha256sum -- * >"$work/SHA256SUMS")
mv "$work/SHA256SUMS" "$out/"
mkdir -p dist
rm -f dist/tolmsg-* dist/tolmsg_* dist/SHA256SUMS
mv "$out"/* dist/
(cd dist && ls -l -- $(cut -d' ' -f3 SHA256SUMS) SHA256SUMS)
echo "== release $version in dist/"
