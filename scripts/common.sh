# Shared by the scripts of this folder, which source it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_packages=(g++ cmake ninja-build qt6-base-dev qt6-qpa-plugins libgl-dev libxcb1-dev
  libsqlite3-dev libarchive-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core)
test_packages=(clang-format xvfb openbox xdotool xclip x11-utils poppler-utils desktop-file-utils
  libglib2.0-bin)

# Installs those of the named Debian packages that are missing.
install_packages() {
  local package missing=() sudo=()
  for package in "$@"; do
    [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  echo "Installing ${missing[*]}"
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -qq --no-install-recommends "${missing[@]}"
}

# Prints the project's C++ files, each followed by a NUL.
source_files() {
  find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0
}
