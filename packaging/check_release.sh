#!/usr/bin/env bash
# Checks the release the way CI does:
#   - release.sh run in two clones of HEAD at different paths, one of them
#     with a space, gives byte-identical packages;
#   - the checksums check, lintian finds nothing to report on the .deb;
#   - each package, unpacked as a user would, holds what it promises, and its
#     tolmsg dumps a sample image to the same bytes as the tool of the
#     default preset (the .exe, run under wine, with CR LF line ends);
#   - a release whose build fails stops with the failing step's name and
#     leaves the packages already in dist/ as they were.
#
#   bash packaging/check_release.sh
#
# Works in build/release-check/. Builds what it needs of the default and
# windows presets when they are not built yet.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
root=$PWD
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
export WINEPREFIX="${WINEPREFIX:-$root/build/wine-prefix}"

checks=$root/build/release-check
rm -rf "$checks"
mkdir -p "$checks"
failed() {
  echo "release check failed: $*" >&2
  exit 1
}

echo "-- the release from two clones, one at a path with a space"
first=$checks/first
second="$checks/second clone"
git clone -q "$root" "$first"
git clone -q "$root" "$second"
started=$SECONDS
bash "$first/packaging/release.sh"
echo "   release.sh took $((SECONDS - started)) s"
bash "$second/packaging/release.sh" >"$checks/second.log" 2>&1 ||
  { cat "$checks/second.log"; failed "release.sh failed in the second clone"; }
dist=$first/dist
diff <(cd "$dist" && ls) <(cd "$second/dist" && ls) || failed "the clones made different files"
for package in "$dist"/*; do
  cmp "$package" "$second/dist/${package##*/}" || failed "${package##*/} differs between the clones"
done
echo "   byte-identical: $(cd "$dist" && echo *)"

echo "-- checksums and lintian"
(cd "$dist" && sha256sum --strict -c SHA256SUMS)
version=$(sed -n 's/^tolmsg_\(.*\)_amd64\.deb$/\1/p' <(cd "$dist" && ls))
[[ -n $version ]] || failed "no .deb in dist/"
lintian --fail-on error,warning --info --pedantic "$dist/tolmsg_${version}_amd64.deb"

echo "-- a sample image, dumped by the default preset's tool"
[[ -f build/default/CMakeCache.txt ]] || cmake --preset default >/dev/null
cmake --build --preset default -j2 --target tolmsg tolmsg-table tolmsg-script tolmsg-insert tolmsg-pointers make_sample_rom \
  >/dev/null
sample=$checks/sample
mkdir -p "$sample"
build/default/tolmsg-table build examples/tol.tbl.txt "$sample/tol.tbl"
build/default/examples/make_sample_rom "$sample/tol.tbl" examples/script.txt "$sample"
(cd "$sample" && "$root/build/default/tolmsg" sample.z64 >"$checks/expected.txt")
iconv -f CP932 -t UTF-8 "$checks/expected.txt" | grep -qF "$(sed -n 1p examples/script.txt)" ||
  failed "the default tool does not print the sample script"
sed 's/$/\r/' "$checks/expected.txt" >"$checks/expected-crlf.txt"
# Runs a packaged tool on the sample image and compares its output.
dumps_sample() {
  local expected=$1
  shift
  (cd "$sample" && "$@" sample.z64 >"$checks/dumped.txt")
  cmp "$checks/dumped.txt" "$expected" || failed "$* dumps the sample differently"
  echo "   $(basename "$*"): same output"
}
(cd "$sample" && "$root/build/default/tolmsg-script" --format json sample.z64 >"$checks/expected-script.json")
# Runs a packaged tolmsg-script on the sample image and compares its JSON:
# the same bytes on every platform.
writes_sample_script() {
  (cd "$sample" && "$@" --format json sample.z64 >"$checks/script.json")
  cmp "$checks/script.json" "$checks/expected-script.json" || failed "$* writes another script of the sample"
  echo "   $(basename "$*"): same script"
}
# A translation of the sample's first message, inserted by the default
# preset's tolmsg-insert; a packaged one must write the same image and patch.
printf '[{"number": 1, "offset": 16473172, "translation": "{05}%s"}]\n' 'やあ' >"$sample/translation.json"
(cd "$sample" && "$root/build/default/tolmsg-insert" --output expected-new.z64 --patch expected-new.bps \
   sample.z64 translation.json >/dev/null)
inserts_sample_translation() {
  rm -f "$sample/new.z64" "$sample/new.bps"
  (cd "$sample" && "$@" --output new.z64 --patch new.bps sample.z64 translation.json >/dev/null)
  cmp "$sample/new.z64" "$sample/expected-new.z64" && cmp "$sample/new.bps" "$sample/expected-new.bps" ||
    failed "$* inserts the sample translation differently"
  echo "   $(basename "$*"): same image and patch"
}
# The sample's pointer listing by the default preset's tolmsg-pointers; a
# packaged one must find the same pointers.
(cd "$sample" && "$root/build/default/tolmsg-pointers" --all --listing expected-pointers.txt sample.z64 >/dev/null)
finds_sample_pointers() {
  (cd "$sample" && "$@" --all --listing - sample.z64 2>/dev/null >"$checks/pointers.txt")
  cmp "$checks/pointers.txt" "$sample/expected-pointers.txt" || failed "$* finds other pointers in the sample"
  echo "   $(basename "$*"): same pointers"
}
# Runs a packaged tolmsg-table on the sample listing and compares the table.
builds_sample_table() {
  "$@" build examples/tol.tbl.txt "$checks/table.tbl" 2>/dev/null
  cmp "$checks/table.tbl" "$sample/tol.tbl" || failed "$* builds another sample table"
  rm -f "$checks/table.tbl"
  echo "   $(basename "$*"): same table"
}

echo "-- the Linux tarball"
mkdir "$checks/tarball"
tar -xzf "$dist/tolmsg-$version-linux-x86_64.tar.gz" -C "$checks/tarball"
[[ $(ls "$checks/tarball") == "tolmsg-$version" ]] || failed "the tarball's top folder is not tolmsg-$version"
unpacked=$checks/tarball/tolmsg-$version
for file in bin/tolmsg share/man/man1/tolmsg.1 bin/tolmsg-script share/man/man1/tolmsg-script.1 \
            bin/tolmsg-insert share/man/man1/tolmsg-insert.1 \
            bin/tolmsg-pointers share/man/man1/tolmsg-pointers.1 \
            share/doc/tolmsg/README.md \
            share/doc/tolmsg/LICENSE share/doc/tolmsg/CHANGELOG.md; do
  [[ -f $unpacked/$file ]] || failed "the tarball lacks $file"
done
for program in "$unpacked"/bin/*; do
  if readelf -l "$program" | grep -q INTERP; then failed "$program is dynamically linked"; fi
done
dumps_sample "$checks/expected.txt" "$unpacked/bin/tolmsg"
builds_sample_table "$unpacked/bin/tolmsg-table"
writes_sample_script "$unpacked/bin/tolmsg-script"
inserts_sample_translation "$unpacked/bin/tolmsg-insert"
finds_sample_pointers "$unpacked/bin/tolmsg-pointers"

echo "-- the Debian package"
deb=$dist/tolmsg_${version}_amd64.deb
dpkg-deb -x "$deb" "$checks/deb"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || failed "the .deb's version is not $version"
[[ $(dpkg-deb -f "$deb" Depends) == *libc6* ]] || failed "the .deb depends on no C library"
for file in usr/bin/tolmsg usr/share/man/man1/tolmsg.1.gz usr/share/man/man1/tolmsg-script.1.gz usr/bin/tolmsg-script \
            usr/share/man/man1/tolmsg-table.1.gz usr/bin/tolmsg-table \
            usr/share/man/man1/tolmsg-insert.1.gz usr/bin/tolmsg-insert \
            usr/share/man/man1/tolmsg-pointers.1.gz usr/bin/tolmsg-pointers \
            usr/share/doc/tolmsg/copyright \
            usr/share/doc/tolmsg/changelog.gz; do
  [[ -f $checks/deb/$file ]] || failed "the .deb lacks /$file"
done
dumps_sample "$checks/expected.txt" "$checks/deb/usr/bin/tolmsg"
builds_sample_table "$checks/deb/usr/bin/tolmsg-table"
writes_sample_script "$checks/deb/usr/bin/tolmsg-script"
inserts_sample_translation "$checks/deb/usr/bin/tolmsg-insert"
finds_sample_pointers "$checks/deb/usr/bin/tolmsg-pointers"

echo "-- the Windows zip"
unzip -q "$dist/tolmsg-$version-win64.zip" -d "$checks/zip"
unzipped=$checks/zip/tolmsg-$version-win64
for file in tolmsg.exe tolmsg-script.exe tolmsg-insert.exe tolmsg-pointers.exe README.txt LICENSE.txt CHANGELOG.txt; do
  [[ -f $unzipped/$file ]] || failed "the zip lacks $file"
done
for text in README.txt LICENSE.txt CHANGELOG.txt; do
  [[ $(grep -c $'\r$' "$unzipped/$text") == $(wc -l <"$unzipped/$text") ]] ||
    failed "$text has lines without CR LF"
done
for program in "$unzipped"/*.exe; do
  cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DEXE="$program" \
        -P cmake/check_self_contained.cmake >/dev/null || failed "$program needs a DLL beside it"
done
[[ -f build/windows/CMakeCache.txt ]] || cmake --preset windows >/dev/null
cmake --build --preset windows -j2 --target windows_resources_check >/dev/null
wine build/windows/windows_resources_check.exe "$unzipped/tolmsg.exe" "$version" \
     "N64 Tolvane Message Converter" tolmsg.exe
wine build/windows/windows_resources_check.exe "$unzipped/tolmsg-script.exe" "$version" \
     "Script writer for tolmsg: messages with numbers and codes" tolmsg-script.exe
wine build/windows/windows_resources_check.exe "$unzipped/tolmsg-insert.exe" "$version" \
     "Translation inserter for tolmsg: the new image and a BPS patch" tolmsg-insert.exe
wine build/windows/windows_resources_check.exe "$unzipped/tolmsg-pointers.exe" "$version" \
     "Pointer finder for tolmsg: the game's pointers to its messages" tolmsg-pointers.exe
dumps_sample "$checks/expected-crlf.txt" wine "$unzipped/tolmsg.exe"
builds_sample_table wine "$unzipped/tolmsg-table.exe"
writes_sample_script wine "$unzipped/tolmsg-script.exe"
inserts_sample_translation wine "$unzipped/tolmsg-insert.exe"
finds_sample_pointers wine "$unzipped/tolmsg-pointers.exe"

if [[ -f "$dist/tolmsg-$version-web.zip" ]]; then
  echo "-- the browser page"
  unzip -tq "$dist/tolmsg-$version-web.zip"
  unzip -q "$dist/tolmsg-$version-web.zip" -d "$checks/web"
  [[ -f $checks/web/index.html ]] || failed "the web zip lacks index.html"
  # Every script the page loads (the programs and the page's own code) is there.
  scripts=$(sed -n 's/^<script [^>]*src="\([^"]*\)".*/\1/p' "$checks/web/index.html")
  [[ -n $scripts ]] || failed "the web zip's index.html loads no script"
  for script in $scripts; do
    [[ -s $checks/web/$script ]] || failed "the web zip lacks $script, which index.html loads"
  done
fi

echo "-- a release whose Windows build fails"
(cd "$first" &&
 printf '#ifdef _WIN32\n#error a broken Windows build\n#endif\n' >>src/main.cpp &&
 git -c user.name=check -c user.email=check@localhost commit -qam "a broken Windows build")
if bash "$first/packaging/release.sh" >"$checks/broken.log" 2>&1; then
  failed "release.sh passed a broken build"
fi
grep -q "FAILED while building the Windows programs" "$checks/broken.log" ||
  { cat "$checks/broken.log"; failed "release.sh did not name the failing step"; }
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || failed "a failed release changed dist/"
diff <(cd "$dist" && ls) <(cd "$second/dist" && ls) >/dev/null || failed "a failed release changed dist/"
[[ -z $(ls "$first/build") ]] || failed "a failed release left $(ls "$first/build") in build/"
echo "   stopped at the Windows build, dist/ unchanged"
echo "-- release $version checked"
