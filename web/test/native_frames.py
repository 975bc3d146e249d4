"""The native program's frames for the browser test to compare: `moonlark frames` run for the
frames asked for, its PNGs read back as RGBA; and the "how it's made" views of some frames
(`moonlark frames --view NAME --size WxH`)."""
import concurrent.futures
import os
import struct
import subprocess
import zlib


# Frames of each scene (its first frames, its middle, its last ones), numbered
# as `moonlark frames` numbers them; the native frames.csv confirms each one
# belongs to its scene.
SCENE_FRAMES = [
    ('title_cards', 7), ('title_cards', 450), ('title_cards', 870),
    ('blob_curve_scene', 895), ('blob_curve_scene', 1300), ('blob_curve_scene', 1760),
    ('warp_scene', 1784), ('warp_scene', 2200), ('warp_scene', 2640),
    ('refraction_scene', 2664), ('refraction_scene', 3100), ('refraction_scene', 3570),
    ('lens_scene', 3592), ('lens_scene', 3950), ('lens_scene', 4340),
    ('morphing_ring_scene', 4360), ('morphing_ring_scene', 4800), ('morphing_ring_scene', 5260),
    ('twin_capsule_scene', 5280), ('twin_capsule_scene', 5700), ('twin_capsule_scene', 6180),
    ('swirl_scene', 6200), ('swirl_scene', 7000), ('swirl_scene', 7750),
    ('ripple_scene', 7770), ('ripple_scene', 8400), ('ripple_scene', 9060),
    ('end_card', 9085), ('end_card', 9200), ('end_card', 9420),
]


# --- PNG (8-bit indexed, as `moonlark frames` writes) to RGBA -------------------------
def png_to_rgba(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(path + ' is not a PNG')
    pos, idat, palette, header = 8, b'', None, None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'PLTE':
            palette = body
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
    width, height, depth, colour_type, _, _, interlace = header
    # 8-bit indexed (the frames), RGB (the "how it's made" views) or RGBA (a
    # browser's canvas saved).
    if depth != 8 or colour_type not in (2, 3, 6) or interlace != 0 or (colour_type == 3 and palette is None):
        raise ValueError(path + ': not an 8-bit indexed, RGB or RGBA PNG')
    raw = zlib.decompress(idat)
    step = {2: 3, 3: 1, 6: 4}[colour_type]
    stride = width * step
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b = prev[x]
            c = prev[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pred) & 255
        rows.append(bytes(line))
        prev = line
    rgba = bytearray()
    if colour_type == 6:
        return width, height, b''.join(bytes(line) for line in rows)
    if colour_type == 2:
        for line in rows:
            pixels = bytearray(width * 4)
            pixels[0::4], pixels[1::4], pixels[2::4] = line[0::3], line[1::3], line[2::3]
            pixels[3::4] = b'\xff' * width
            rgba += pixels
        return width, height, bytes(rgba)
    for line in rows:
        for index in line:
            rgba += palette[index * 3:index * 3 + 3] + b'\xff'
    return width, height, bytes(rgba)


def native_frames(exe, work_dir, frames=None):
    def render(frame):
        out = os.path.join(work_dir, 'native-%d' % frame)
        os.makedirs(out, exist_ok=True)
        subprocess.run([exe, 'frames', out, '--from', str(frame), '--to', str(frame)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(out, 'frames.csv')) as f:
            lines = f.read().split()
        step = lines[1].split(',')[2]
        return frame, (png_to_rgba(os.path.join(out, '%06d.png' % frame)), step)
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        if frames is None:
            frames = {frame for _, frame in SCENE_FRAMES}
        return dict(pool.map(render, sorted(frames)))


def native_views(exe, work_dir, cases):
    """The views `cases` asks for, (frame, name, width, height) each, as
    `moonlark frames --view` draws them: {case: (width, height, rgba)}."""
    def render(case):
        frame, name, width, height = case
        out = os.path.join(work_dir, 'native-view-%d-%s-%dx%d' % case)
        os.makedirs(out, exist_ok=True)
        subprocess.run([exe, 'frames', out, '--view', name, '--size', '%dx%d' % (width, height),
                        '--from', str(frame), '--to', str(frame)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return case, png_to_rgba(os.path.join(out, '%06d.png' % frame))
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        return dict(pool.map(render, sorted(set(cases))))
