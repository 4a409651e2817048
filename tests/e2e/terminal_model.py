#!/usr/bin/python3
"""What a caller's terminal shows for the bytes the door sent.

Reads the byte stream from the file named by --input (or standard input),
feeds it to a pyte screen and prints the screen at each requested offset of
the stream (the end of the stream when none is given):

    screen <rows> <cols> <cursor row> <cursor col>
    <row 1, trailing blanks removed>
    ...
    <last row>

Rows and columns count from 1. The rows are written in the stream's
encoding, so a CP437 stream gives CP437 rows.

Two terminals:
  xterm     80x24, as SSH clients, Linux telnet clients and tmux behave:
            ESC[2J leaves the cursor where it was, a form feed is a line
            feed, a character in the last column waits there for the next one
            before wrapping.
  ansi-bbs  80x25, as BBS terminals (SyncTERM-style) behave: ESC[2J also
            homes the cursor, a form feed does nothing, a character written
            to the last column moves the cursor to the next line at once.

Exit status 0; 2 on bad arguments; 3 when pyte is missing (the message says
so on standard error).
"""

import argparse
import sys

try:
    import pyte
except ImportError:  # pragma: no cover - depends on the machine
    sys.stderr.write("terminal model: python3-pyte is not installed\n")
    sys.exit(3)


class XtermScreen(pyte.Screen):
    """An xterm-type screen: pyte's own behaviour."""


class AnsiBbsScreen(pyte.Screen):
    """A BBS terminal: ESC[2J homes, no form feed, immediate wrap."""

    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how, *args, **kwargs)
        if how == 2:
            self.cursor_position()

    def draw(self, data):
        for char in data:
            super().draw(char)
            if self.cursor.x >= self.columns and pyte.modes.DECAWM in self.mode:
                self.carriage_return()
                self.linefeed()


class AnsiBbsStream(pyte.Stream):
    basic = dict(pyte.Stream.basic)
    del basic["\x0c"]


TERMINALS = {
    "xterm": (XtermScreen, pyte.Stream, 80, 24),
    "ansi-bbs": (AnsiBbsScreen, AnsiBbsStream, 80, 25),
}


def snapshot(screen, encoding):
    # A cursor waiting in the last column to wrap stands in that column.
    col = min(screen.cursor.x, screen.columns - 1) + 1
    head = "screen %d %d %d %d\n" % (screen.lines, screen.columns, screen.cursor.y + 1, col)
    rows = [line.rstrip() for line in screen.display]
    body = "".join(row + "\n" for row in rows)
    return head.encode("ascii") + body.encode(encoding, errors="replace")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--terminal", choices=sorted(TERMINALS), default="xterm")
    parser.add_argument("--encoding", choices=["cp437", "utf-8"], default="cp437")
    parser.add_argument("--input", help="file of the byte stream (default: stdin)")
    parser.add_argument("--at", default="",
                        help="comma-separated byte offsets to show the screen at")
    args = parser.parse_args()

    try:
        offsets = [int(x) for x in args.at.split(",") if x.strip()]
    except ValueError:
        parser.error("--at takes byte offsets")
    if args.input:
        with open(args.input, "rb") as f:
            data = f.read()
    else:
        data = sys.stdin.buffer.read()
    if not offsets:
        offsets = [len(data)]
    if any(o < 0 or o > len(data) for o in offsets) or offsets != sorted(offsets):
        parser.error("--at offsets must be rising and inside the stream")

    screen_class, stream_class, cols, rows = TERMINALS[args.terminal]
    screen = screen_class(cols, rows)
    stream = stream_class(screen)
    # Decoding piece by piece is safe for UTF-8 only at character borders:
    # an incremental decoder keeps a split character for the next piece.
    import codecs
    decoder = codecs.getincrementaldecoder(args.encoding)(errors="replace")

    out = sys.stdout.buffer
    done = 0
    for offset in offsets:
        stream.feed(decoder.decode(data[done:offset]))
        done = offset
        out.write(snapshot(screen, args.encoding))
    out.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
