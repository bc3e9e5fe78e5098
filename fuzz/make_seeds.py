#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora under fuzz/corpus/, from the readable
inputs below; images are packed by the foliant program given.

    python3 fuzz/make_seeds.py build/src/foliant

The seeds are committed; run this again only to change them.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")

LINES = "\n".join("line %d of the text" % i for i in range(60)) + "\n"
ESCAPES = (
    "~1F~/F{help of the document}\n"
    "~#1~/H{  A title}\n"
    "hidden [~/Osecret~/N] text, ~~ a tilde, ~4Ecolour~1F back\n"
    "~/W wait for a key\n"
    "~/1 jump to label one\n"
    "~/D one down\n"
    "~/U one up\n"
    "~/P a menu ~/R all keys\n"
    "~/X{echo hi} a command\n"
    "~#2 label two\n"
    "~/{label} find\n"
    "~/S forwards ~/B backwards\n"
    "~/Z top after the page ~/T top now\n"
    "~/Q the end\n"
)
SHOW = "~/S the show\n" + "".join("slide line %d\n" % i for i in range(40)) + "the end~/Z\n"
MENU = "~/P~/F{F1 one  F2 two  Esc quit}\n~#0menu\n" + "\n" * 30 + "~#1one\n" + "\n" * 30 + "~#2two\n"

IMAGES = {
    "lines": (LINES, []),
    "escapes": (ESCAPES, ["--title", "Escapes", "--colour", "1E"]),
    "show": (SHOW, []),
    "menu": (MENU, ["--colour", "70"]),
    "one_line": ("x", []),
    "empty": ("", []),
    "long_line": ("~" * 200 + "\n" + "a" * 300 + "\n", []),
}

# settings byte, key script, document text
VIEWER = {
    "paging": (0x00, "PgDn Down Up End Home PgUp Right Left Esc", LINES),
    "find": (0x08, "F str:line Enter C C wait:3 N str:12 Enter N Bksp Esc C Esc", LINES),
    "write": (0x01, "T str:out.txt Enter T str:LPT1 Enter T str:../x Enter wait:2 x T Esc Esc", LINES),
    "auto": (0x10, "Ctrl+S Ins Ins wait:50 Space wait:10 Space Del wait:40 Alt+S wait:30 U wait:20 Esc", LINES),
    "escapes": (0x28, "F1 F2 wait:3 x F10 S PgDn wait:2 y wait:5 Esc", ESCAPES),
    "show": (0x11, "wait:200 Space wait:20 Space wait:100 Esc", SHOW),
    "menu": (0x40, "PgDn F2 F1 F3 wait:2 Esc", MENU),
    "mono": (0x02, "PgDn S PgDn S Esc", LINES),
    "grey": (0x64, "End Up Up Esc", LINES),
    "bad_mode": (0x06, "x", LINES),
}

KEY_SCRIPTS = {
    "keys": "Esc Enter Tab Bksp Space Up Down Left Right PgUp PgDn Home End Ins Del F1 F10",
    "ctrl_alt": "Ctrl+S Alt+S ctrl+a alt+z t T 5 ~",
    "str_waits": "str:hello wait:3 wait:4 x wait:1",
    "day": "wait:1573000 a wait:40 b",
    "typed_ahead": "str:" + "x" * 100 + " y wait:2 z",
}

# the first byte chooses the terminal and the escape delay; then the stream
KEY_BYTES = {
    "cursor": b"\x00\x1b[A\x1b[B\x1bOC\x1b[1;5D",
    "function": b"\x11\x1bOP\x1b[15~\x1b[21~\x1b[[A\x1b[11~",
    "mouse": b"\x02\x1b[<64;10;5M\x1b[<65;1;1m\x1b[M`!!",
    "utf8": b"\x03\xc3\xa9\xe2\x96\x88\xc2\xb6a\x7f\x08",
    "escapes": b"\x04\x1b\x1b\x1b[\x1bO\x1bx\x1b",
}


# the first byte chooses the terminal and the layout, the second the first
# screen; then steps (below C0h a change, then paints and forgetting)
PAINTER = {
    "scroll_xterm": bytes([0, 1, 0x00, 1, 22, 3, 0xD0, 0x00, 1, 22, 1, 0xD0]),
    "page_linux": bytes([3, 2, 0x04, 9, 0xD0, 0x01, 24, 0, 20, 0x70]) + b"Enter string: fox" + b"\xd0",
    "short_vt100": bytes([11, 3, 0x00, 1, 22, 3, 0x03, 5, 0x9E, 0xD0, 0xFA, 0xD0]),
    "large_rxvt": bytes([16, 4, 0x02, 2, 3, 10, 20, 0x41, 0x4F, 0xD0, 0xFE, 0xD0]),
    "controls_screen": bytes([20, 5, 0x01, 5, 0, 32]) + bytes(range(32)) + b"\xd0",
    # Rows whose blanks differ in colour, cleared again: the background the
    # clear takes is counted row by row.
    "mixed_blanks_cleared": bytes.fromhex("60fbfc00000000fcff00030020059ed0fad0"),
}

# Markdown for the renderer: a settings byte (the width, the tab stops, the
# lines and colours left out), then the text.
MARKDOWN = {
    "elements": (0x02, "# Title\n\nA *paragraph* with **strong**, `code` and [a link](http://x).\n\n"
                       "## Section\n\n```\ncode\tblock\n```\n\n---\n\n![image](i.png) ~/X{ls}\n"),
    "containers": (0x00, "> quoted\n> > nested *quote*\n\n- one\n- two\n  1. three\n  2) four\n"
                         "    - [x] done\n    - [ ] to do\n\n> - a list\n>   > in a quote\n>\n> ---\n"),
    "table": (0x08, "| Left | Centre | Right |\n|:--|:-:|--:|\n| a | b *c* | 12345 |\n"
                    "| a much longer cell that wraps | x | y |\n"),
    "menu": (0x23, "# T\n\n" + "".join("## Heading %d\n\ntext\n\n" % i for i in range(12))
                   + "See [one](#heading-1).\n"),
    # A table split from the paragraph before it, which then has no line.
    "table_after_text": (0x08, "## \n\n#\b| Left | C# entre | Right |5 |\n"
                               "| a much longer cell that wraps | x \n|:--|:-:\n"),
    "narrow": (0x58, "- " * 20 + "deep\n\n" + "> " * 30 + "---\n\n<!-- c -->\n<div>\nhtml\n</div>\n"),
}


def write(folder, name, data):
    path = os.path.join(CORPUS, folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as out:
        out.write(data)


def pack(foliant, text, options):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "text.txt")
        image = os.path.join(folder, "image.bin")
        with open(source, "w") as out:
            out.write(text)
        subprocess.run([foliant, "pack", source, "--image", "-o", image] + options,
                       check=True)
        with open(image, "rb") as bound:
            return bound.read()


def elf_with_slot(slot, noted=True):
    """A minimal 64-bit ELF executable as its loader reads it: the file header,
    a loaded segment that maps the whole file, and a note segment whose note
    names the document slot's address (unless not `noted`: a document of the
    older format, whose slot no note names); no section headers."""
    base, slot_offset = 0x400000, 0x1000
    note_offset = 64 + 2 * 56
    note = struct.pack("<III", 8, 8, 1) + b"Foliant\0" + struct.pack("<Q", base + slot_offset)
    size = slot_offset + len(slot)
    header = b"\x7fELF" + bytes([2, 1, 1, 0]) + bytes(8)
    header += struct.pack("<HHIQQQIHHHHHH", 2, 62, 1, 0, 64, 0, 0, 64, 56, 2, 64, 0, 0)
    load = struct.pack("<IIQQQQQQ", 1, 4, 0, base, base, size, size, 0x1000)
    notes = struct.pack("<IIQQQQQQ", 4 if noted else 0, 4, note_offset, base + note_offset,
                        base + note_offset, len(note), len(note), 4)
    data = header + load + notes + note
    return data + bytes(slot_offset - len(data)) + slot


def pe_with_slot(slot):
    """A minimal PE32+ executable for x86-64 as the Windows loader reads it:
    the DOS header, the PE header, and a section table whose .foldoc section
    holds the document slot."""
    pe_at, slot_offset = 0x80, 0x400
    data = bytearray(slot_offset)
    data[0:2] = b"MZ"
    struct.pack_into("<I", data, 0x3C, pe_at)
    struct.pack_into("<4sHHIIIHH", data, pe_at, b"PE\0\0", 0x8664, 1, 0, 0, 0, 0xF0, 0x22)
    struct.pack_into("<H", data, pe_at + 24, 0x20B)
    table = pe_at + 24 + 0xF0
    struct.pack_into("<8sIIII", data, table, b".foldoc", len(slot), 0x1000, len(slot),
                     slot_offset)
    return bytes(data) + slot


def slot_with(image_file, checked=True):
    """A document slot; the older format's (not `checked`) has no CRC-32."""
    slot_size = 0x10000
    marker = b"Foliant document"
    size = len(image_file)
    crc = zlib.crc32(image_file) & 0xFFFFFFFF if checked else 0
    header = marker + struct.pack("<IIII", size, ~size & 0xFFFFFFFF, crc, 0)
    return (header + image_file).ljust(slot_size, b"\0")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    foliant = sys.argv[1]
    shutil.rmtree(CORPUS, ignore_errors=True)
    for name, (text, options) in IMAGES.items():
        write("image_fuzzer", name, pack(foliant, text, options))
    small = pack(foliant, ESCAPES, [])
    for folder in ("image_fuzzer", "elf_fuzzer"):
        write(folder, "bound_executable", elf_with_slot(slot_with(small)))
        write(folder, "empty_slot", elf_with_slot(slot_with(b"")))
        write(folder, "older_bound", elf_with_slot(slot_with(small, False), False))
        write(folder, "windows_bound", pe_with_slot(slot_with(small)))
    for name, (settings, keys, text) in VIEWER.items():
        write("viewer_fuzzer", name, bytes([settings]) + keys.encode() + b"\0" + text.encode())
    for name, script in KEY_SCRIPTS.items():
        write("key_script_fuzzer", name, script.encode())
    for name, data in KEY_BYTES.items():
        write("key_decoder_fuzzer", name, data)
    for name, data in PAINTER.items():
        write("painter_fuzzer", name, data)
    for name, (settings, text) in MARKDOWN.items():
        write("markdown_fuzzer", name, bytes([settings]) + text.encode())


if __name__ == "__main__":
    main()
