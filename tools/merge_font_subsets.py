#!/usr/bin/env python3
"""Merge the latin and latin-ext subset files of each bundled font weight into one file.

Both subsets carry the same family and weight, so a font database keeps only one of them per
style and text falls back to another family for the missing half. One file per weight avoids
that. Needs python3-fonttools and python3-brotli (development only; the merged files are
committed).

Usage: tools/merge_font_subsets.py app/assets/fonts
"""
import pathlib
import sys
import tempfile

from fontTools.merge import Merger
from fontTools.ttLib import TTFont


def merge(latin: pathlib.Path, ext: pathlib.Path, out: pathlib.Path) -> None:
    with tempfile.TemporaryDirectory() as tmp:
        parts = []
        for index, path in enumerate((latin, ext)):
            font = TTFont(path)
            font.flavor = None
            part = pathlib.Path(tmp) / f"{index}.ttf"
            font.save(part)
            parts.append(str(part))
        merged = Merger().merge(parts)
        merged.flavor = "woff2"
        merged.save(out)


def main(root: str) -> None:
    for latin in sorted(pathlib.Path(root).glob("*/*-latin-[0-9]*-*.woff2")):
        ext = latin.with_name(latin.name.replace("-latin-", "-latin-ext-"))
        if not ext.exists():
            continue
        out = latin.with_name(latin.name.replace("-latin-", "-"))
        merge(latin, ext, out)
        latin.unlink()
        ext.unlink()
        print(f"{out}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "app/assets/fonts")
