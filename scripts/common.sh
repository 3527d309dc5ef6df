# shellcheck shell=bash
# Shared by scripts/test.sh and scripts/run.sh (sourced, not run).

# The release build in build/: optimised, with debug info.
# shellcheck disable=SC2034
RELEASE_FLAGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHRUMMO_SANITIZE= -DTHRUMMO_WITH_QT=ON)

# configure DIR [cmake options...]: configures DIR with Ninja; a folder that
# was configured with another generator is configured afresh.
configure() {
  local dir=$1
  shift
  if [[ -f "$dir/CMakeCache.txt" ]] &&
    ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
    echo "$dir was configured with another generator; configuring it afresh" >&2
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S . -B "$dir" -G Ninja "$@"
}
