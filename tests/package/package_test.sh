#!/usr/bin/env bash
# The Debian package as a user and Debian's tools see it: built by scripts/package, its
# metadata and files, unpacked and run under a virtual X server, and the `cmake --install` tree.
#
#   package_test.sh SOURCE_DIR BUILD_DIR VERSION E2E_FRAMES
#
# Prints one line per check and a closing "N passed, N failed"; exits 0 only when all passed,
# 77 (skipped) when a tool it needs is missing.
set -u

source_dir=$(realpath "$1")
build_dir=$2
version=$3
frames=$(realpath "$4")

for tool in dpkg-deb dpkg-shlibdeps dpkg-parsechangelog file lintian desktop-file-validate man \
    appstreamcli Xvfb xdotool xwd /usr/bin/convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is missing (scripts/test installs it)"
        exit 77
    fi
done

# shellcheck source=tests/e2e/session.sh
. "$source_dir/tests/e2e/session.sh"

# ---- the package: built, named, described -------------------------------------------------
if ! made=$("$source_dir/scripts/package" --zip "$build_dir") || ! deb=$(tail -1 <<<"$made") ||
    [ ! -f "$deb" ]; then
    echo "FAIL scripts/package built no package"
    exit 1
fi
# The Windows zip, made beside it: one folder holding the programs, the picture and a README.
zip=$(grep '\.zip$' <<<"$made" | head -1)
top="bandroll-$version-windows-x86_64"
listed=$([ -f "$zip" ] && cmake -E tar tf "$zip" | LC_ALL=C sort | tr '\n' ' ')
report "Windows zip $top.zip: both programs, image.raw, README.txt, LICENSE.txt" \
    "$([ "$(basename "$zip")" = "$top.zip" ] &&
        [ "$listed" = "$top/LICENSE.txt $top/README.txt $top/bandroll-ddraw.exe $top/bandroll.exe $top/image.raw " ] && echo 1)" \
    "${zip:-no zip}: $listed"
# Without --zip: the package of this machine alone, and a line saying so (the build is done).
alone=$("$source_dir/scripts/package" "$build_dir" 2>"$work/alone.err")
report "scripts/package without --zip: the .deb alone, and it says so" \
    "$([ "$(tail -1 <<<"$alone")" = "$deb" ] && ! grep -q '\.zip$' <<<"$alone" &&
        grep -q 'the Debian package only (scripts/package --zip makes the Windows zip too)' "$work/alone.err" &&
        ! grep -q 'build-windows\|mingw' "$work/alone.err" && echo 1)" \
    "$(tail -1 <<<"$alone") | $(tr '\n' '|' <"$work/alone.err")"
arch=$(dpkg --print-architecture)
report "named bandroll_VERSION_ARCH.deb" \
    "$([ "$(basename "$deb")" = "bandroll_${version}_${arch}.deb" ] && echo 1)" "$(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
report "control: package, version, architecture" \
    "$([ "$(field Package) $(field Version) $(field Architecture)" = "bandroll $version $arch" ] && echo 1)" \
    "$(field Package) $(field Version) $(field Architecture)"
# What the binary links, found by dpkg-shlibdeps, and what it only finds at run time.
depends=$(field Depends)
names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
missing=""
for dep in libc6 libstdc++6 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 libpng16-16 libx11-6 \
    libsdl2-image-2.0-0 libexif12 libstb0 fonts-dejavu-core; do
    grep -qxF "$dep" <<<"$names" || missing+=" $dep"
done
report "depends on the libraries and the font" "$([ -z "$missing" ] && echo 1)" \
    "${missing:+missing$missing in: }$depends"
# zenity, for boxes on Wayland, brings a web engine: recommended, never required.
report "zenity recommended, not a dependency" \
    "$([ "$(field Recommends)" = zenity ] && ! grep -qxF zenity <<<"$names" && echo 1)" \
    "Recommends: $(field Recommends); Depends: $depends"

# ---- the files, their modes and owners ------------------------------------------------------
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $1, $2, $6}' <<<"$listing" | sort -k3)
expected=$(sort -k3 <<EOF
-rwxr-xr-x root/root ./usr/bin/bandroll
-rw-r--r-- root/root ./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/bandroll/libbandroll-nogl.so
-rw-r--r-- root/root ./usr/share/applications/bandroll.desktop
-rw-r--r-- root/root ./usr/share/bandroll/image.raw
-rw-r--r-- root/root ./usr/share/doc/bandroll/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/bandroll/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/16x16/apps/bandroll.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/bandroll.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/bandroll.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/64x64/apps/bandroll.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/128x128/apps/bandroll.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/bandroll.png
-rw-r--r-- root/root ./usr/share/man/man1/bandroll.1.gz
-rw-r--r-- root/root ./usr/share/metainfo/org.example.bandroll.metainfo.xml
EOF
)
report "exactly the expected files, modes and owners" "$([ "$files" = "$expected" ] && echo 1)" \
    "$(diff <(echo "$expected") <(echo "$files") | grep '^[<>]' | tr '\n' '|')"
report "directories 0755 root/root" \
    "$(awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")' <<<"$listing" | grep -q . || echo 1)"

root="$work/root"
dpkg -x "$deb" "$root"
share="$root/usr/share"
report "default picture is 640x480 RGB" \
    "$([ "$(stat -c %s "$share/bandroll/image.raw")" = 921600 ] && echo 1)"
for size in 16 32 48 64 128 256; do
    info=$(file -b "$share/icons/hicolor/${size}x${size}/apps/bandroll.png")
    report "${size}x${size} icon is a PNG of that size" \
        "$(grep -q "^PNG image data, $size x $size," <<<"$info" && echo 1)" "$info"
done
said=$("$root/usr/bin/bandroll" --version 2>&1)
report "program says the package's version" "$([ "$said" = "bandroll $version" ] && echo 1)" "$said"
report "program stripped" "$(file -b "$root/usr/bin/bandroll" | grep -q ', stripped' && echo 1)"

# ---- what Debian's tools say ---------------------------------------------------------------
desktop="$share/applications/bandroll.desktop"
validate=$(desktop-file-validate "$desktop" 2>&1)
validate_code=$?
report "desktop-file-validate passes" "$([ "$validate_code" = 0 ] && [ -z "$validate" ] && echo 1)" \
    "$validate"
entry=$(grep -E '^(Exec|Path|Icon|StartupWMClass)=' "$desktop" | tr '\n' ' ')
report "desktop entry starts bandroll in the picture's directory on a file it is given, its window's class named" \
    "$([ "$entry" = "Exec=bandroll %f Path=/usr/share/bandroll Icon=bandroll StartupWMClass=bandroll " ] && echo 1)" "$entry"
# "Open with": the formats SDL2_image opens, each a type the system's MIME database knows.
mime=$(sed -n 's/^MimeType=//p' "$desktop")
unknown=""
for type in ${mime//;/ }; do
    grep -q "type=\"$type\"" /usr/share/mime/packages/freedesktop.org.xml || unknown+=" $type"
done
report "desktop entry offers bandroll for PNG, JPEG, WebP, TIFF, GIF and more, all known types" \
    "$(for t in png jpeg webp tiff gif bmp; do grep -q "image/$t;" <<<"$mime" || exit; done
       [ -z "$unknown" ] && echo 1)" "${unknown:+unknown:$unknown in }$mime"

metainfo="$share/metainfo/org.example.bandroll.metainfo.xml"
appstream=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)
appstream_code=$?
report "appstreamcli validate passes, pedantic" "$([ "$appstream_code" = 0 ] && echo 1)" \
    "${appstream//$'\n'/|}"
report "metainfo names this release and the desktop entry" \
    "$(grep -q "<release version=\"$version\"" "$metainfo" &&
        grep -q '<launchable type="desktop-id">bandroll.desktop</launchable>' "$metainfo" && echo 1)"
copyright="$share/doc/bandroll/copyright"
report "copyright is machine-readable and grants the MIT (Expat) licence" \
    "$(head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
        grep -qx 'License: Expat' "$copyright" && echo 1)"

lint=$(lintian --pedantic --display-info --fail-on error,warning "$deb" 2>&1)
lint_code=$?
lint=$(grep -v '^running with root privileges' <<<"$lint")
report "lintian: no errors or warnings" "$([ "$lint_code" = 0 ] && echo 1)" "${lint//$'\n'/|}"
[ -n "$lint" ] && echo "lintian says: $lint"

page="$share/man/man1/bandroll.1.gz"
man_warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
report "man renders the page without warnings" "$([ -z "$man_warnings" ] && echo 1)" \
    "${man_warnings//$'\n'/|}"
rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
report "page carries the version and the installed picture" \
    "$(grep -q "bandroll $version" <<<"$rendered" && grep -q '/usr/share/bandroll/image.raw' \
        <<<"$rendered" && echo 1)"
changelog_version=$(dpkg-parsechangelog -l "$share/doc/bandroll/changelog.gz" -S Version 2>&1)
report "changelog's latest entry is this version" \
    "$([ "$changelog_version" = "$version" ] && echo 1)" "$changelog_version"
# NEWS is the one record of releases: the changelog, the metainfo and the page's date agree.
news_date=$(sed -n "s/^$version (\([0-9-]*\))\$/\1/p" "$source_dir/NEWS")
changelog_date=$(date -u -d "$(dpkg-parsechangelog -l "$share/doc/bandroll/changelog.gz" -S Date)" +%F)
page_date=$(zcat "$page" | sed -n 's/^\.TH BANDROLL 1 \([^ ]*\) .*/\1/p')
report "NEWS's date for $version is the changelog's, the metainfo's and the page's" \
    "$([ -n "$news_date" ] && [ "$changelog_date" = "$news_date" ] && [ "$page_date" = "$news_date" ] &&
        grep -q "<release version=\"$version\" date=\"$news_date\"/>" "$metainfo" && echo 1)" \
    "NEWS $news_date, changelog $changelog_date, page $page_date"
# A release's tag is v and its version; a tagged checkout must carry that version.
tag=$(git -C "$source_dir" describe --tags --exact-match --match 'v*' 2>/dev/null)
report "a release tag on this commit is v$version" "$([ -z "$tag" ] || [ "$tag" = "v$version" ] && echo 1)" \
    "tag $tag"

# ---- the unpacked program, run from the picture's directory -------------------------------
start_x 640x480
(cd "$share/bandroll" && exec "$root/usr/bin/bandroll") >"$work/out" 2>"$work/err" &
pid=$!
groups+=("$pid")
wait_window
shot "$work/shot.rgb"
shown=$("$frames" check "$work/shot.rgb" 640 480 "$share/bandroll/image.raw" frame)
report "unpacked bandroll shows the default picture, band rolled" \
    "$([ -n "$window" ] && grep -q '^offset ' <<<"$shown" && echo 1)" "$shown $(cat "$work/err")"
xdotool key Escape
wait_exit 5
report "ESC exits 0" "$([ "$code" = 0 ] && echo 1)" "exit $code"
stop_x

# ---- cmake --install to another prefix, right after scripts/run, as the README has it ---------
run_dir="$work/run build"
said=$(BUILD_DIR="$run_dir" "$source_dir/scripts/run" --version 2>/dev/null | tail -1)
report "scripts/run builds and runs bandroll" "$([ "$said" = "bandroll $version" ] && echo 1)" "$said"
prefix="$work/prefix dir"
install_err=$(cmake --install "$run_dir" --prefix "$prefix" 2>&1 >/dev/null)
installed=$(cd "$prefix" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$run_dir/CMakeCache.txt")
icon_list=""
for size in 128 16 256 32 48 64; do
    icon_list+="./share/icons/hicolor/${size}x${size}/apps/bandroll.png "
done
report "cmake --install after scripts/run puts the files under the prefix" \
    "$([ -z "$install_err" ] && [ "$installed" = "./bin/bandroll ./$libdir/bandroll/libbandroll-nogl.so ./share/applications/bandroll.desktop ./share/bandroll/image.raw ./share/doc/bandroll/changelog.gz ./share/doc/bandroll/copyright $icon_list./share/man/man1/bandroll.1 ./share/metainfo/org.example.bandroll.metainfo.xml " ] && echo 1)" \
    "$install_err $installed"
report "and points the entry and the page at its picture" \
    "$(grep -qx "Path=$prefix/share/bandroll" "$prefix/share/applications/bandroll.desktop" &&
        MANWIDTH=200 man -l "$prefix/share/man/man1/bandroll.1" 2>/dev/null |
        grep -qF "$prefix/share/bandroll/image.raw" && echo 1)"

# ---- the private library's place, from the program's, for any bindir and libdir --------------
# stub_way BUILD_DIR: the way the program takes from its own directory to the stand-in library.
stub_way() {
    grep -o 'WAYLAND_STUB_INSTALLED=[^ ]*' "$1/compile_commands.json" | head -1 |
        sed 's/^WAYLAND_STUB_INSTALLED=//; s/\\//g; s/"//g'
}
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
packaged=$(realpath -m "/usr/bin/$(stub_way "$build_dir")")
cmake -S "$source_dir" -B "$work/games" -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_LIBDIR=/opt/lib64 >/dev/null 2>&1
games=$(realpath -m "/usr/games/$(stub_way "$work/games")")
report "the program finds its private library from its bindir, for any bindir and libdir" \
    "$([ "$packaged" = "/usr/lib/$multiarch/bandroll/libbandroll-nogl.so" ] &&
        [ "$games" = /opt/lib64/bandroll/libbandroll-nogl.so ] && echo 1)" \
    "packaged: $packaged; bindir games, libdir /opt/lib64: $games"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
