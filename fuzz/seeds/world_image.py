# Seeds of the world image fuzz target: the image blocks of a world file's texture, as the target takes them, each block
# a 16-bit big-endian length and its payload (a U16 little-endian name length, the name, the kind byte, the kind's header,
# the data). The image files come from netpbm and libjpeg's tools:
#   ppmmake rgb:ff/80/00 3 2 > o.ppm && pnmtopng o.ppm > o.png && cjpeg o.ppm > o.jpg
# Run beside them: python3 world_image.py CORPUS_FOLDER
import struct, sys, os, zlib
le = lambda fmt, *v: struct.pack('<' + fmt, *v)
def payload(kind, header, data=b'', name=b'tex'):
    return le('H', len(name)) + name + bytes([kind]) + header + data
def seq(*blocks): return b''.join(struct.pack('>H', len(b)) + b for b in blocks)
decl = lambda w, h, fmt: payload(7, le('IIB', w, h, fmt))
png, jpg = open('o.png', 'rb').read(), open('o.jpg', 'rb').read()
seeds = {
    'png-file': seq(decl(3, 2, 6), payload(1, b'', png)),
    'jpeg-file-in-two-blocks': seq(decl(3, 2, 6), payload(1, b'', jpg[:100]), payload(1, b'', jpg[100:])),
    'zlib-grey': seq(decl(2, 2, 1), payload(3, le('III', 2, 2, 4), zlib.compress(bytes([0, 85, 170, 255])))),
    'zlib-rgb': seq(decl(2, 1, 3), payload(3, le('III', 2, 1, 6), zlib.compress(bytes(range(6))))),
    'zlib-rgba-damaged': seq(decl(2, 1, 4), payload(3, le('III', 2, 1, 8), b'\x78\x9c\xff\xff')),
    'raw-rgb': seq(decl(2, 1, 0), payload(4, le('II', 2, 1), bytes(range(6)))),
    'raw-bgra-declared': seq(decl(1, 2, 5), payload(5, le('II', 1, 2), bytes(range(8)))),
    'raw-bgr-declared': seq(decl(1, 1, 6), payload(4, le('II', 1, 1), bytes(3))),
    'declared-size-larger-than-data': seq(decl(64, 64, 4), payload(5, le('II', 64, 64), bytes(40))),
    'pixels-for-format-2': seq(decl(2, 2, 2), payload(5, le('II', 2, 2), bytes(16))),
}
for name, data in seeds.items():
    open(os.path.join(sys.argv[1], name), 'wb').write(data)
