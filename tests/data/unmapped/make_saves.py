#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the five saves of an unmapped game into this folder: the one save
# slot's file at five moments of play, QUEST1.SAV .. QUEST5.SAV, each 256
# bytes, and GALAXY.EXE, a stand-in for the game itself. Run it again after
# changing the moments; the walk-through of the README and the mapping test
# replay them.
#
# Positions count from 1, numbers are little-endian:
#   17..18  gold, 2 bytes: 120 180 260 300 410 (rises)
#   19      0x5A, so that gold has no 4-byte reading
#   33..34  play time in minutes, 2 bytes: 120 150 190 230 280 (a decoy:
#           rises too, and is 120 when the gold is)
#   49, 50  the item in the bag and how many: none until the fifth save,
#           which bought one potion (code 7)
#   65      health: 200 180 150 120 95 (falls)
#   66      torch fuel: 210 190 150 140 90 (a decoy: falls too, and is 150
#           when the health is)
#   81..88  the hero's name, Johab, padded with zero bytes: 아리 until the
#           fifth save, 한별 then
#   121..128 the pet's name, named after the hero: 아리, then 다온 (a decoy:
#           changes too)
# Every other byte is filler from a fixed seed, the same in every save.
import os
import random
import struct

GOLD = [120, 180, 260, 300, 410]
MINUTES = [120, 150, 190, 230, 280]
HEALTH = [200, 180, 150, 120, 95]
FUEL = [210, 190, 150, 140, 90]
HERO = ["아리", "아리", "아리", "아리", "한별"]
PET = ["아리", "아리", "아리", "아리", "다온"]


def name(text):
    raw = text.encode("johab")
    return raw + b"\0" * (8 - len(raw))


def save(moment, filler):
    data = bytearray(filler)
    data[16:18] = struct.pack("<H", GOLD[moment])
    data[18] = 0x5A
    data[32:34] = struct.pack("<H", MINUTES[moment])
    data[48:50] = bytes([7, 1]) if moment == 4 else bytes([0, 0])
    data[64] = HEALTH[moment]
    data[65] = FUEL[moment]
    data[80:88] = name(HERO[moment])
    data[120:128] = name(PET[moment])
    return bytes(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    filler = random.Random(22).randbytes(256)
    for moment in range(5):
        with open(os.path.join(here, f"QUEST{moment + 1}.SAV"), "wb") as out:
            out.write(save(moment, filler))
    with open(os.path.join(here, "GALAXY.EXE"), "wb") as out:
        out.write(b"MZ" + random.Random(7).randbytes(510))


main()
