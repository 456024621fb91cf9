#!/usr/bin/env bash
# The Debian package as a user gets it: made with cpack, unpacked into a private root with
# dpkg -x, its files and dependencies checked, and the installed program started the way its
# desktop entry starts it (the entry's Exec in the entry's Path) in Xvfb until its window shows
# the sample's map. Keeps a screenshot. lintian must find no error and no warning.
# Usage: deb.sh BUILD_DIR SOURCE_DIR ARTEFACTS
BUILD_DIR=$1 SOURCE_DIR=$2 ARTEFACTS=$3
source "$SOURCE_DIR/tests/e2e/lib.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog desktop-file-validate identify \
  lintian; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$WORKDIR/package" >"$WORKDIR/cpack.log" 2>&1 ||
  { cat "$WORKDIR/cpack.log" >&2; fail "cpack failed"; }
packages=("$WORKDIR"/package/quendral_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "no single quendral_*.deb: ${packages[*]}"
deb=${packages[0]}

# What dpkg-shlibdeps found, and what Qt loads at run time that no linker sees.
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for package in libc6 libstdc++6 libxml2 libqt6core6 libqt6gui6 libqt6widgets6 \
  libqscintilla2-qt6-15 qt6-qpa-plugins fonts-liberation2 qt6-translations-l10n; do
  [[ ", $depends," =~ ,\ "$package"[\ ,] ]] || fail "Depends lacks $package"
done

# Debian's own check of the package: no error and no warning. Its notes are shown and kept.
mkdir -p "$ARTEFACTS"
lintian --pedantic --display-level '>=info' --fail-on error,warning "$deb" \
  >"$ARTEFACTS/lintian.txt" 2>&1 || { cat "$ARTEFACTS/lintian.txt" >&2; fail "lintian objects"; }
notes=$(grep '^[EWIPX]:' "$ARTEFACTS/lintian.txt" || true)
echo "lintian: no error or warning${notes:+; its notes:}"
[ -z "$notes" ] || echo "$notes"

root=$WORKDIR/root
dpkg -x "$deb" "$root"
sample='usr/share/quendral/sample/C:\Olvo\nevnorene1.xml'
doc=usr/share/doc/quendral
for file in usr/bin/quendral usr/bin/quendral-map usr/bin/quendral-convert \
  usr/share/applications/quendral.desktop usr/share/icons/hicolor/scalable/apps/quendral.svg \
  "$doc/copyright" "$doc/changelog.gz" "$sample"; do
  [ -f "$root/$file" ] || fail "the package lacks $file"
done
# Every program has its man page and a line of its own in the package's description.
description=$(dpkg-deb --field "$deb" Description)
for program in "$root"/usr/bin/*; do
  name=${program##*/}
  [ -f "$root/usr/share/man/man1/$name.1.gz" ] || fail "$name has no man page"
  grep -q "^ *\* $name: " <<<"$description" || fail "the description does not name $name"
done
# The changelog's newest entry is this version.
zcat "$root/$doc/changelog.gz" >"$WORKDIR/changelog"
changelog_version=$(dpkg-parsechangelog -l "$WORKDIR/changelog" -S Version)
[ "$changelog_version" = "$(dpkg-deb --field "$deb" Version)" ] ||
  fail "the changelog's newest version is $changelog_version, not the package's"
for size in 16 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/quendral.png
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x$size" ] || fail "no ${size}px icon"
done
cmp "$root/$sample" "$SOURCE_DIR/examples/network.xml" || fail "the sample is not the example"

# The MIME types as the desktop reads them: update-mime-database takes the installed file
# without a word (it reports a fault but still succeeds); the network document's root element
# is in its table of XML roots; a bench netlist, an AIGER file and a network document whose name
# does not decide are recognised as their types by their content. (GIO and Qt name a *.xml
# file by its name alone, application/xml, whatever its root.)
mime=$root/usr/share/mime
[ -f "$mime/packages/quendral-view.xml" ] || fail "the package lacks its MIME types"
update-mime-database "$mime" >"$WORKDIR/mime.log" 2>&1 || fail "update-mime-database failed"
! grep -i 'error\|warning' "$WORKDIR/mime.log" || fail "update-mime-database objects"
grep -qx ' network application/x-quendral-network' "$mime/XMLnamespaces" ||
  fail "the network document's root element is not in XMLnamespaces"
if command -v gio >/dev/null 2>&1; then
  printf 'INPUT(a)\nOUTPUT(a)\n' >"$WORKDIR/net.bench"
  printf 'aag 0 0 0 0 0\n' >"$WORKDIR/net.aag"
  cp "$SOURCE_DIR/examples/network.xml" "$WORKDIR/network"
  for case in net.bench=text/x-bench net.aag=application/x-aiger network=application/x-quendral-network; do
    type=$(XDG_DATA_DIRS="$root/usr/share:/usr/share" XDG_DATA_HOME="$WORKDIR/none" \
      gio info -a standard::content-type "$WORKDIR/${case%%=*}" | sed -n 's/^ *standard::content-type: //p')
    [ "$type" = "${case#*=}" ] || fail "${case%%=*} is recognised as $type, not ${case#*=}"
  done
else
  echo "gio is not installed: the recognition of the netlist types is not checked"
fi

entry=$root/usr/share/applications/quendral.desktop
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key StartupNotify)" = true ] || fail "StartupNotify is not true"
[ "$(key Icon)" = quendral ] || fail "Icon is not quendral"
[ "$(key Categories)" = "Education;Electronics;" ] || fail "Categories: $(key Categories)"
for name in 'Name' 'Name\[cs\]' 'Comment' 'Comment\[cs\]'; do
  [ -n "$(key "$name")" ] || fail "the entry has no $name"
done
command=$(key Exec)
path=$(key Path)
[ "$path" = "/${sample%/*}" ] || fail "Path is $path, not the sample's folder"
[ "$command" = quendral ] || fail "Exec is $command"

# The programs link the system's libraries only: they run from the private root as they stand.
! ldd "$root/usr/bin/quendral" | grep 'not found' || fail "quendral lacks a library"
(cd "$root$path" && "$root/usr/bin/quendral-map" 'C:\Olvo\nevnorene1.xml') |
  diff - "$SOURCE_DIR/examples/network.map" || fail "quendral-map does not list the sample"

start_display
(cd "$root$path" && exec "$root/usr/bin/$command") >"$WORKDIR/quendral.log" 2>&1 &
QUENDRAL_PID=$!
main=$(wait_window Quendral)
sleep 0.5 # the first paint
screenshot package-main-window.png
diff <(copy_pane "$main") "$SOURCE_DIR/examples/network.map" || fail "pane differs from the sample's map"
echo "PASS"
