# Debian packages the project needs; sourced by the set-up commands.
ZO_BUILD_PACKAGES=(
    build-essential cmake
    qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libsqlite3-dev
    libxcb1-dev libxcb-randr0-dev pkg-config
    fonts-liberation2 fontconfig base-files iproute2
)
ZO_RUN_PACKAGES=(xvfb xauth x11-apps x11-utils x11-xserver-utils imagemagick)
ZO_TEST_PACKAGES=(zlib1g-dev libbenchmark-dev xvfb xauth faketime fonts-dejavu-core desktop-file-utils)

# Installs whichever of the given packages are missing. Needs root or sudo.
zo_install_packages() {
    local missing=() p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [[ ${#missing[@]} -eq 0 ]]; then
        return 0
    fi
    local sudo=""
    if [[ $(id -u) -ne 0 ]]; then
        sudo=sudo
    fi
    echo "Installing: ${missing[*]}"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" ||
        { $sudo apt-get update && $sudo env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y --no-install-recommends "${missing[@]}"; }
}
