# Sourced by the scripts: makes sure the Debian packages they need are installed.
# BUILD_PACKAGES build the program; TEST_PACKAGES are what its tests need besides.
# Each area adds its own line to BUILD_PACKAGES or TEST_PACKAGES.
# Warnings are errors in everything the scripts build (and in CI, which runs them): CMake's own
# switch, which a plain `cmake` build leaves off, so that a newer compiler's new warning never
# breaks a packager's build.
STRICT=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
BUILD_PACKAGES=(cmake g++ make libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core)
# Shared images handed to the X server by descriptor (MIT-SHM 1.2, through XCB).
BUILD_PACKAGES+=(libx11-xcb-dev libxcb-shm0-dev)
# The icon is drawn into a PNG at build time; screenshots (F12) are written by libpng too.
BUILD_PACKAGES+=(libpng-dev)
# The default picture's text is drawn with FreeType at build time.
BUILD_PACKAGES+=(libfreetype-dev)
# The backend asks a Wayland compositor for a seat itself; boxes on Wayland are zenity's.
BUILD_PACKAGES+=(libwayland-dev zenity)
# The user's own picture: SDL2_image decodes it (on libpng, libjpeg-turbo, libtiff, libwebp),
# libexif reads a JPEG's orientation, stb_image_resize fits it into 640 x 480.
BUILD_PACKAGES+=(libsdl2-image-dev libexif-dev libstb-dev)
TEST_PACKAGES=()
# Unit tests and benchmarks.
TEST_PACKAGES+=(libgtest-dev libbenchmark-dev)
# The end-to-end test under a virtual X server.
TEST_PACKAGES+=(xvfb xauth xdotool x11-apps x11-utils imagemagick procps)
# The end-to-end test on Wayland: a nested weston, its screenshooter and a client of its own.
TEST_PACKAGES+=(weston)
# One end-to-end row under a small window manager.
TEST_PACKAGES+=(openbox)
# The minimal wl_shm client beside bandroll in bench/sdl: xdg-shell from the protocol files.
TEST_PACKAGES+=(wayland-protocols)
# bench/sdl/measure.sh times the pacer's wake-ups with strace.
TEST_PACKAGES+=(strace)
# The Debian package's test: building it, then checking it as Debian's tools do.
TEST_PACKAGES+=(dpkg-dev file lintian desktop-file-utils shared-mime-info man-db appstream)
# The page in the browser (scripts/web): Debian's Emscripten (it brings Node) and a static
# server, and for the default picture, drawn on this machine as in every build, its compiler,
# FreeType and font; the browser test and benchmark add Debian's Chromium (and npm where Node
# lacks one).
WEB_PACKAGES=(cmake make emscripten python3 g++ libfreetype-dev fonts-dejavu-core libpng-dev)
WEB_TEST_PACKAGES=(chromium xvfb)
TEST_PACKAGES+=("${WEB_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}")
# The Windows build (scripts/windows): mingw-w64 for x86-64 (its windres compiles the programs'
# resources), and this machine's compiler, FreeType, font and libpng for the default picture
# and the icon, which tools/ draws here as in every build. Its test
# runs the programs under Wine on Xvfb, which takes an x86-64 host.
WINDOWS_PACKAGES=(cmake make g++ libfreetype-dev fonts-dejavu-core libpng-dev libstb-dev
    g++-mingw-w64-x86-64 mingw-w64-x86-64-dev binutils-mingw-w64-x86-64)
WINDOWS_TEST_PACKAGES=()
if [ "$(dpkg --print-architecture)" = amd64 ]; then
    WINDOWS_TEST_PACKAGES=(wine wine64 xvfb xauth xdotool x11-apps x11-utils imagemagick procps
        libx11-dev)
fi
TEST_PACKAGES+=("${WINDOWS_PACKAGES[@]}" "${WINDOWS_TEST_PACKAGES[@]}")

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
    echo "Installing the Debian packages this needs: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt_update_waiting >&2 || return 1
    # Another package manager (an automatic update on a fresh machine) may hold dpkg's lock:
    # wait for it, as apt_update_waiting does, rather than fail.
    apt-get -o DPkg::Lock::Timeout="$APT_LOCK_WAIT" install -y -q "${missing[@]}" >&2
}

# How long, in seconds, to wait for another package manager to let go of its locks.
APT_LOCK_WAIT=600

# apt_update_waiting: apt-get update, retried while another package manager holds the package
# lists' lock (apt-get update fails at once there, whatever DPkg::Lock::Timeout says).
apt_update_waiting() {
    local deadline=$((SECONDS + APT_LOCK_WAIT)) out said=
    while ! out=$(apt-get -o DPkg::Lock::Timeout="$APT_LOCK_WAIT" update -q 2>&1); do
        if ! grep -q 'Could not get lock' <<<"$out" || ((SECONDS >= deadline)); then
            printf '%s\n' "$out"
            return 1
        fi
        if [ -z "$said" ]; then
            echo "Waiting for another package manager to finish (up to $APT_LOCK_WAIT s)"
            said=1
        fi
        sleep 2
    done
    printf '%s\n' "$out"
}
