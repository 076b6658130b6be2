# Sourced by the scripts: makes sure the Debian packages they need are installed.
# BUILD_PACKAGES build the program; TEST_PACKAGES are what its tests need besides.
# Each area adds its own line to BUILD_PACKAGES or TEST_PACKAGES.
BUILD_PACKAGES=(cmake g++ make libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core)
# The icon is drawn into a PNG at build time; screenshots (F12) are written by libpng too.
BUILD_PACKAGES+=(libpng-dev)
# The backend asks a Wayland compositor for a seat itself; boxes on Wayland are zenity's.
BUILD_PACKAGES+=(libwayland-dev zenity)
TEST_PACKAGES=()
# Unit tests and benchmarks.
TEST_PACKAGES+=(libgtest-dev libbenchmark-dev)
# The end-to-end test under a virtual X server.
TEST_PACKAGES+=(xvfb xauth xdotool x11-apps x11-utils imagemagick procps)
# The end-to-end test on Wayland: a nested weston, its screenshooter and a client of its own.
TEST_PACKAGES+=(weston)
# bench/sdl/measure.sh times the pacer's wake-ups with strace.
TEST_PACKAGES+=(strace)
# The Debian package's test: building it, then checking it as Debian's tools do.
TEST_PACKAGES+=(dpkg-dev file lintian desktop-file-utils man-db)
# The page in the browser (scripts/web): Debian's Emscripten (it brings Node) and a static
# server; the browser test and benchmark add Debian's Chromium (and npm where Node lacks one).
WEB_PACKAGES=(cmake make emscripten python3)
WEB_TEST_PACKAGES=(chromium xvfb)
TEST_PACKAGES+=("${WEB_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}")

# ensure_packages PKG...: installs what is missing when root; otherwise prints the line to run
# and fails.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        return 1
    fi
    echo "Installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >&2
    apt-get install -y -q "${missing[@]}" >&2
}
