#!/bin/sh
# Starts the handset on the user's data directory, which no build, test or
# clean ever writes:
#   $OSTREVANE_DATA/filesystem/rara7z                when OSTREVANE_DATA is set,
#   $XDG_DATA_HOME/ostrevane/filesystem/rara7z       else (an absolute XDG_DATA_HOME),
#   ~/.local/share/ostrevane/filesystem/rara7z       else.
# The first run fills it with a copy of the shipped data directory; later runs
# never write over it. The program starts in the folder above filesystem/ and
# enters filesystem/rara7z itself.
#
#   run_handset.sh PROGRAM SHIPPED_DATA_DIR [PROGRAM ARGUMENTS...]
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 PROGRAM SHIPPED_DATA_DIR [ARGUMENTS...]" >&2
  exit 2
fi
program=$1
shipped=$2
shift 2

if [ -n "${OSTREVANE_DATA:-}" ]; then
  home=$OSTREVANE_DATA
else
  case "${XDG_DATA_HOME:-}" in
    /*) share=$XDG_DATA_HOME ;;
    *)
      if [ -z "${HOME:-}" ]; then
        echo "Neither OSTREVANE_DATA nor HOME is set: no place for the data directory" >&2
        exit 2
      fi
      share=$HOME/.local/share ;;
  esac
  home=$share/ostrevane
fi
data=$home/filesystem/rara7z

if [ ! -e "$data" ] && [ ! -L "$data" ]; then
  if [ ! -d "$shipped" ]; then
    echo "No shipped data directory at '$shipped': build it first" >&2
    exit 2
  fi
  mkdir -p "$home/filesystem"
  # Copied beside, then renamed into place: an interrupted copy is never
  # taken for the user's data, and a copy made meanwhile by another run wins.
  seed=$(mktemp -d "$home/filesystem/.rara7z-seed.XXXXXX")
  if cp -R "$shipped/." "$seed/" && mv -T "$seed" "$data" 2>/dev/null; then
    echo "New data directory: $data (a copy of the shipped one)"
  else
    rm -rf "$seed"
    [ -d "$data" ] || { echo "Cannot make the data directory $data" >&2; exit 1; }
  fi
fi

cd "$home"
exec "$program" "$@"
