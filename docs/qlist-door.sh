#!/bin/sh
# Starts qlist for a board that runs a door as "SCRIPT <node> [<socket>]"
# (Magicka, Talisman, Mystic, WWIV and ENiGMA with the node as the only
# word).
#
# Copy it into the door's folder, set DOOR_DIR below (or in the
# environment), and let line 1 of QLIST.CFG name the node's drop file with
# %PCBNODE%, for instance /bbs/magicka/node%PCBNODE%/door.sys.
#
# The caller is on standard input/output (qlist ... /FD), unless the board
# passes a socket as the second word and line 1 of QLIST.CFG names
# DOOR32.SYS: then the board has handed the socket down, DOOR32.SYS names it
# on its line 2, and qlist starts without /FD to talk on it.
set -eu

DOOR_DIR=${DOOR_DIR:-/bbs/doors/qlist}
QLIST=${QLIST:-qlist}
CONFIG=${QLIST_CFG:-$DOOR_DIR/QLIST.CFG}

node=${1:-}
socket=${2:-}

case $node in
  '' | *[!0-9]*)
    echo "qlist-door.sh: the board must pass the node number first" >&2
    exit 1
    ;;
esac
case $socket in
  *[!0-9]*)
    echo "qlist-door.sh: the second word, the socket, must be a number" >&2
    exit 1
    ;;
esac

# Line 1 of the configuration, read as text only: does it name DOOR32.SYS?
door32=no
if [ -n "$socket" ] && [ -r "$CONFIG" ]; then
  line1=
  IFS= read -r line1 <"$CONFIG" || true
  line1=$(printf '%s\n' "$line1" | tr -d '\r' | sed 's/[[:blank:]]*$//' |
    tr '[:lower:]' '[:upper:]')
  case $line1 in
    *DOOR32.SYS) door32=yes ;;
  esac
fi

cd "$DOOR_DIR"
PCBNODE=$node
export PCBNODE
if [ "$door32" = yes ]; then
  exec "$QLIST" "$CONFIG"
fi
exec "$QLIST" "$CONFIG" /FD
