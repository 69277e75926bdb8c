# shellcheck shell=bash
# What the Windows and the Mac build of Tcl/Tk 8.6.13 share: checking the
# release archives against their SHA256SUMS, the key that names a cache
# folder after those sums, and the licence terms taken from the archives.
# Sourced by packaging/windows/build-deps.sh and packaging/macos/build-deps.sh.

# The Mac has shasum, Debian sha256sum; both read and write the same format.
tcltk_sha256() {
  if command -v sha256sum >/dev/null 2>&1; then
    sha256sum "$@"
  else
    shasum -a 256 "$@"
  fi
}

# Prints the archive folder as an absolute path after checking every archive
# in it against SHA256SUMS; fails with a line on standard error otherwise.
# The checker's own lines (which archive failed) go to standard error too:
# callers take standard output as the folder.
tcltk_checked_archives() {
  local folder=$1
  if [ ! -f "$folder/SHA256SUMS" ]; then
    echo "build-deps: no SHA256SUMS in $folder" >&2
    return 1
  fi
  folder=$(cd "$folder" && pwd)
  (cd "$folder" && tcltk_sha256 -c --quiet SHA256SUMS >&2) || {
    echo "build-deps: the archives in $folder do not match SHA256SUMS" >&2
    return 1
  }
  echo "$folder"
}

# Sixteen hex digits that change whenever an archive does.
tcltk_archives_key() {
  tcltk_sha256 "$1/SHA256SUMS" | cut -c1-16
}

# The licence terms travel with the libraries (BSD-style terms ask for it);
# they come straight from the archives, also into a prefix built before.
tcltk_install_licenses() {
  local archives=$1 prefix=$2 name
  mkdir -p "$prefix/share/licenses"
  for name in tcl tk; do
    if [ ! -f "$prefix/share/licenses/$name.txt" ]; then
      tar -xzOf "$archives/${name}8.6.13-src.tar.gz" "${name}8.6.13/license.terms" \
        >"$prefix/share/licenses/$name.txt.part"
      mv "$prefix/share/licenses/$name.txt.part" "$prefix/share/licenses/$name.txt"
    fi
  done
}
