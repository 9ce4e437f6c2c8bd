#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the save files of the Starlight Voyage demo into saves/, as
# layout.md describes them: run it again after changing the layout.
import binascii
import os
import struct


def crc16_arc(data):
    # CRC-16/ARC: polynomial 0x8005 reflected (0xA001), initial value 0.
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def bcd(value, width):
    digits = f"{value:0{2 * width}d}"
    return binascii.unhexlify(digits)


def text(value, width):
    raw = value.encode("johab")
    return raw + b"\0" * (width - len(raw))


def save(captain, gold, score, fame, morale, quarters, flags, days, crew):
    data = bytearray(256)
    data[0:4] = b"BYHG"
    data[4:6] = struct.pack(">H", 3)
    data[6:16] = text(captain, 10)
    data[16:20] = struct.pack(">I", gold)
    data[20:24] = bcd(score, 4)
    data[24:26] = struct.pack("<h", fame)
    data[26] = morale & 0xFF
    data[27] = quarters
    data[28] = flags
    data[29:31] = bcd(days, 2)
    for k, (name, level, hp, hurt, loyalty) in enumerate(crew):
        at = 32 + 16 * k
        data[at:at + 8] = text(name, 8)
        data[at + 8] = level
        data[at + 9:at + 11] = struct.pack(">H", hp)
        data[at + 11] = 0xA0 | hurt  # bits 5 and 7 belong to the game
        data[at + 12] = loyalty & 0xFF
        data[at + 13:at + 16] = bytes([0x5A, 0x5A, 0x5A])
    for at in range(128, 254):
        data[at] = (at * 37 + 11) & 0xFF  # the game's map, which no entry covers
    xor = 0
    for byte in data[32:128]:
        xor ^= byte
    data[31] = xor
    data[254:256] = struct.pack(">H", crc16_arc(data[0:254]))
    return bytes(data)


here = os.path.dirname(os.path.abspath(__file__))
crew1 = [("한별", 12, 340, 0, 80), ("토리", 9, 210, 1, -15), ("바람", 7, 150, 0, 40),
         ("노을", 5, 120, 0, 5), ("새벽", 3, 90, 1, -60), ("구름", 1, 45, 0, 100)]
crew2 = [("한별", 1, 50, 0, 0)] + [("", 0, 0, 0, 0)] * 5
saves = {
    "VOYAGE1.SAV": save("바다새", 125000, 4815162, -250, -35, 29, 0b00100001, 1234, crew1),
    "VOYAGE2.SAV": save("초보", 100, 0, 0, 10, 40, 0, 1, crew2),
}
for name, data in saves.items():
    with open(os.path.join(here, "saves", name), "wb") as out:
        out.write(data)
