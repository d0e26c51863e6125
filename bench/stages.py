#!/usr/bin/env python3
"""Groups a callgrind profile of the viewer into the stages of a conversion.

    bench/stages.py CALLGRIND.OUT

Runs callgrind_annotate for inclusive costs and takes the stages from the routines that
bound them, each net of the stages nested inside it:
  reading      the 1024-byte reader's refills: the file reads (_lread) and the message
               drain (PeekMessage and what it dispatches)
  LZW          DecodeImageStrings (the fast decoder) or DecodeImageData (the reference
               one), net of the reading, scan-line and line-output work it calls
  scan lines   placing the pixels into the line: PutPixels (spans, with their row ends and
               runs) and PutPixel (one at a time); and, in builds before those, the row ends
               and the pixels not stored inline (EndImageRow, StorePixel) and the runs of
               pixels stored in bulk (SettleStoredPixels); net of the line output
  line output  EmitLine: the one-line bitmap into the window and into the picture
  disposal     saving, restoring and filling the frames' areas
  waits        the frame delays and user-input waits
  packed DIB   MakePackedDib
  writing      SaveAsBmp net of MakePackedDib: the BMP's headers and bits to the file
  other        start-up, window creation, fonts and the rest
"""
import re
import subprocess
import sys

STAGES = {
    "read": [r"^_lread\("],
    "drain": [r"^PeekMessage\("],
    "lzw": [r"^DecodeImageData\(", r"^DecodeImageStrings\("],
    "scan": [r"^EndImageRow\(", r"^StorePixel\(", r"^SettleStoredPixels\(", r"^PutPixels\(",
             r"^PutPixel\("],
    "emit": [r"^EmitLine\("],
    "disposal": [r"^SaveUnderArea\(", r"^RestoreUnderArea\(", r"^FillAreaWithBackground\("],
    "waits": [r"^WaitAfterFrame\("],
    "dib": [r"^MakePackedDib\("],
    "save": [r"^SaveAsBmp\("],
}


def inclusive(path):
    out = subprocess.run(
        ["callgrind_annotate", "--inclusive=yes", "--threshold=100", "--auto=no", path],
        check=True, capture_output=True, text=True).stdout
    total, costs = 0, {}
    for line in out.splitlines():
        m = re.match(r"^\s*([\d,]+)\s+(?:\([^)]*\)\s+)?(?:\S*?:)?(.+?)(?:\s+\[.*\])?$", line)
        if not m:
            continue
        ir = int(m.group(1).replace(",", ""))
        name = m.group(2)
        if "PROGRAM TOTALS" in line:
            total = ir
            continue
        # Only the routine's own name: the first inclusive entry of a name is its total.
        key = name.split(":")[-1] if "::" not in name else name
        costs.setdefault(key.strip(), ir)
    return total, costs


def stage_cost(costs, patterns):
    return sum(ir for name, ir in costs.items() if any(re.search(p, name) for p in patterns))


def main():
    total, costs = inclusive(sys.argv[1])
    c = {k: stage_cost(costs, v) for k, v in STAGES.items()}
    # Nesting: the reader's refills happen inside the LZW decoder (and the interpreter), the
    # line output inside the scan-line work, which is inside the LZW decoder.
    rows = [
        ("reading (file reads)", c["read"]),
        ("reading (message drain)", c["drain"]),
        ("LZW", c["lzw"] - c["scan"] - c["read"] - c["drain"]),
        ("scan lines", c["scan"] - c["emit"]),
        ("line output", c["emit"]),
        ("disposal", c["disposal"]),
        ("waits", c["waits"]),
        ("packed DIB", c["dib"]),
        ("writing", c["save"] - c["dib"]),
    ]
    rows.append(("other", total - sum(ir for _, ir in rows)))
    print(f"  {'stage':<26}{'Minstr':>10}{'share':>8}")
    for name, ir in rows:
        print(f"  {name:<26}{ir / 1e6:>10.1f}{100.0 * ir / total:>7.1f}%")
    print(f"  {'total':<26}{total / 1e6:>10.1f}")


if __name__ == "__main__":
    main()
