#!/bin/sh
# Starts qlist for a board that runs a door as "SCRIPT <node> [<socket>]"
# (Magicka, Talisman) with the caller on standard input/output.
#
# Copy it into the door's folder, set DOOR_DIR below (or in the
# environment), and let line 1 of QLIST.CFG name the node's drop file with
# %PCBNODE%, for instance /bbs/magicka/node%PCBNODE%/door.sys.
set -eu

DOOR_DIR=${DOOR_DIR:-/bbs/doors/qlist}
QLIST=${QLIST:-qlist}

node=${1:-}
case $node in
  '' | *[!0-9]*)
    echo "qlist-door.sh: the board must pass the node number first" >&2
    exit 1
    ;;
esac
# A second argument, the socket, is not needed: the board hands the caller
# over on standard input/output.

cd "$DOOR_DIR"
PCBNODE=$node
export PCBNODE
exec "$QLIST" "$DOOR_DIR/QLIST.CFG" /FD
