"""Reads the cells of an XM module's patterns in order-list order, for the
music measurements that look at what is written rather than how it sounds.
Only what the measurements need: the order list and unpacked cells."""
import struct


class Cell:
    __slots__ = ("note", "instrument", "volume", "effect", "param")

    def __init__(self, note=0, instrument=0, volume=0, effect=0, param=0):
        self.note, self.instrument, self.volume = note, instrument, volume
        self.effect, self.param = effect, param

    def key(self):
        return (self.note, self.instrument, self.volume, self.effect, self.param)

    def starts_note(self):
        return 1 <= self.note <= 96


def read_module(path):
    """Returns (channels, bars): bars[order][row][channel] -> Cell."""
    data = open(path, "rb").read()
    if data[:17] != b"Extended Module: ":
        raise ValueError(f"{path} is not an XM module")
    header_size = struct.unpack_from("<I", data, 60)[0]
    length, _, channels, pattern_count = struct.unpack_from("<4H", data, 64)
    orders = list(data[80:80 + length])
    patterns = []
    at = 60 + header_size
    for _ in range(pattern_count):
        head = struct.unpack_from("<I", data, at)[0]
        rows, size = struct.unpack_from("<HH", data, at + 5)
        pos, end = at + head, at + head + size
        cells = []
        for _ in range(rows if size else 0):
            row = []
            for _ in range(channels):
                flags = data[pos]
                if flags & 0x80:
                    pos += 1
                else:
                    flags = 0x1F
                fields = [0] * 5
                for f in range(5):
                    if flags & (1 << f):
                        fields[f] = data[pos]
                        pos += 1
                row.append(Cell(*fields))
            cells.append(row)
        if not size:
            cells = [[Cell() for _ in range(channels)] for _ in range(rows)]
        if pos != end:
            raise ValueError("pattern data size mismatch")
        patterns.append(cells)
        at = end
    return channels, [patterns[o] for o in orders]


NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]


def note_name(note):
    return f"{NAMES[(note - 1) % 12]}{(note - 1) // 12}"
