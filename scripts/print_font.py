#!/usr/bin/env python3
"""Writes the printed documents' copy of the Persian text font.

Qt's PDF writer gives a glyph text only when the font's character map leads to it. The text
font's contextual alternates ('calt': the stretched forms of beh, peh, teh, yeh, meem and heh
before certain letters) are reached by no character, so a PDF lost those letters when its text
was copied or searched. This copy has the contextual alternates switched off and a family name
of its own, so the screen keeps the full font and documents take this one.

Usage: print_font.py SOURCE.ttf TARGET.ttf
"""
import sys

from fontTools.ttLib import TTFont

FAMILY = "Solvanta Print"


def main(source: str, target: str) -> None:
    font = TTFont(source)
    for record in font["GSUB"].table.FeatureList.FeatureRecord:
        if record.FeatureTag == "calt":
            record.Feature.LookupListIndex = []
            record.Feature.LookupCount = 0
    names = font["name"]
    style = names.getDebugName(2) or "Regular"
    for record in list(names.names):
        if record.nameID in (1, 16):
            record.string = FAMILY
        elif record.nameID in (3, 4):
            record.string = f"{FAMILY} {style}"
        elif record.nameID == 6:
            record.string = f"{FAMILY.replace(' ', '')}-{style}"
    font.save(target)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
