#!/usr/bin/env bash
# The Windows programs' resources as windres reads them back from the files: the icon Explorer
# and the window class take (resource 32512, every size drawn), the version information from
# the project's version, and the manifest (common controls 6, the supported Windows versions,
# DPI awareness exactly where the program sets it at run time).
#
#   resources.sh WINDRES VERSION PROGRAM.exe DDRAW.exe
#
# Prints one line per check and a closing "N passed, N failed"; exits 0 only when all passed.
set -u
windres=$1
version=$2
bandroll=$3
ddraw=$4

# shellcheck source=tests/e2e/session.sh
. "$(dirname "$0")/../e2e/session.sh"

IFS=. read -r major minor patch <<<"$version"
for exe in "$bandroll" "$ddraw"; do
    name=$(basename "$exe")
    rc=$("$windres" -i "$exe" -O rc 2>&1)
    icons=$(grep -c '^[0-9]* 3 /\* RT_ICON \*/$' <<<"$rc")
    report "$name: icon group 32512 of 6 sizes" \
        "$(grep -qx '32512 14 /\* RT_GROUP_ICON \*/' <<<"$rc" && [ "$icons" = 6 ] && echo 1)" \
        "$icons icons"
    values=$(sed -n 's/^ *VALUE "\(.*\)", "\(.*\)"$/\1=\2/p' <<<"$rc" | tr '\n' '|')
    report "$name: version information $version, named as the file" \
        "$(grep -q "FILEVERSION $major, $minor, $patch, 0" <<<"$rc" &&
            grep -qF "|FileVersion=$version|" <<<"|$values" &&
            grep -qF "|ProductVersion=$version|" <<<"|$values" &&
            grep -qF "|OriginalFilename=$name|" <<<"|$values" && echo 1)" "$values"
    manifest=$(tr -d '\0' <"$exe" | sed -n '/<assembly /,/<\/assembly>/p')
    report "$name: manifest asks for common controls 6 and lists Windows 7 to 11" \
        "$(grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<<"$manifest" &&
            [ "$(grep -c '<supportedOS Id=' <<<"$manifest")" = 4 ] &&
            grep -q '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' <<<"$manifest" && echo 1)" \
        "$(tr '\n' ' ' <<<"$manifest" | head -c 300)"
done
# bandroll.exe makes itself per-monitor aware (system aware where that is missing) at run time,
# as its manifest says; bandroll-ddraw.exe, the design's program, never does.
manifest=$(tr -d '\0' <"$bandroll" | sed -n '/<assembly /,/<\/assembly>/p')
report "bandroll.exe: manifest declares per-monitor v2 DPI awareness, else system" \
    "$(grep -q '<dpiAwareness [^>]*>PerMonitorV2</dpiAwareness>' <<<"$manifest" &&
        grep -q '<dpiAware [^>]*>true</dpiAware>' <<<"$manifest" && echo 1)"
report "bandroll-ddraw.exe: manifest declares no DPI awareness" \
    "$(tr -d '\0' <"$ddraw" | sed -n '/<assembly /,/<\/assembly>/p' | grep -q -i dpi || echo 1)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
