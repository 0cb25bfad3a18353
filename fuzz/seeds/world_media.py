# Seeds of the world media and world file fuzz targets: small world files laid out by hand, block by block, from the
# file format, so that each kind of block the loaders take is reached: each block a little-endian type, payload size and
# payload padded to 4 bytes; payloads of plain values (U8, U16, U32 and F32 little-endian, strings as a U16 length and
# the bytes). Run from the fuzz folder: python3 seeds/world_media.py corpus/world_media corpus/world_file
# The world file target takes each file after a byte that gives the size of the pieces it arrives in (0: whole).
import struct, sys, os, zlib
U8 = lambda v: struct.pack('<B', v)
U16 = lambda v: struct.pack('<H', v)
U32 = lambda v: struct.pack('<I', v & 0xffffffff)
I32 = lambda v: struct.pack('<i', v)
F = lambda *v: b''.join(struct.pack('<f', x) for x in v)
S = lambda t: U16(len(t.encode())) + t.encode()
IDENTITY = F(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)
def moved(x, y, z): return F(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1)

def block(kind, payload):
    data = U32(kind) + U32(len(payload)) + payload
    return data + b'\0' * (-len(data) % 4)

def world(*blocks, version=17):
    body = block(0xFFFFFF02, U8(2) + U16(0)) + block(0xFFFFFF01, U32(0)) + b''.join(blocks)
    size = 16 + len(body)
    return block(0x00584649, U32(version) + U32(size)) + body

def node_head(name, parent, matrix=IDENTITY, user="", oriented=True):
    head = S(name) + S(parent) + S(user) + matrix
    return head + (F(0, 0, -1, 1, 0, 1, 0, 1) if oriented else b'')

def gen_tail(lists=(), names=()):
    return U32(len(lists)) + U32(len(names)) + b''.join(S(n) for n in lists) + b''.join(S(n) for n in names)

def view2(name, parent, flags, oriented=True, attached=""):
    return node_head(name, parent, moved(0, 0, 250), oriented=oriented) + U32(flags) + F(1, 10000, 30, 0, 0, 320, 240) \
        + U32(0x4000 | 0x0100) + F(0.1, 0.2, 0.3, 1) + F(0, 0, 0, 0) + F(1) + I32(0) + S("World") + S("") \
        + S(attached) + F(200) + F(0.5, 0.5, 0.5, 1) + F(10, 900)

def lit_layer(texture, mode=0, repeat2=True):
    return S(texture) + F(0.5) + U8(1) + U8(0) + F(0.25) + U8(mode) + IDENTITY + IDENTITY + U8(1) + \
        (U8(0) if repeat2 else b'')

chained = lambda name, pos, tag: S(name) + U32(pos) + U32(tag)
image_decl = lambda name, w, h, fmt: S(name) + U8(7) + U32(w) + U32(h) + U8(fmt)

seeds = {
    # Materials, a light, a texture of each raw kind, and a shader of each kind with its chain.
    'resources.w3d': world(
        block(0xFFFFFF10, S("m1") + U32(0xFF) + F(0.1, 0.1, 0.1, 1) + F(0.9, 0.2, 0.2, 1) + F(1, 1, 1, 1) +
              F(0, 0, 0, 1) + F(0.4) + F(0.8) + F(0) + F(2)),
        block(0xFFFFFF11, S("m2") + U32(0x100 | 0x22) + F(0.2, 0.7, 0.2, 1) + F(0.5)),
        block(0xFFFFFF50, S("spot") + U8(3) + U8(0x06) + F(1, 0.5, 0.25) + F(1, 0.01, 0) + F(45) + F(0)),
        block(0xFFFFFF20, image_decl("rgb", 2, 2, 3)),
        block(0xFFFFFF21, S("rgb") + U8(4) + U32(2) + U32(2) + bytes(range(12))),
        block(0xFFFFFF20, image_decl("rgba", 2, 2, 4)),
        block(0xFFFFFF21, S("rgba") + U8(3) + U32(2) + U32(2) + U32(16) + zlib.compress(bytes(range(16)))),
        block(0xFFFFFF20, image_decl("grey", 4, 1, 1)),
        block(0xFFFFFF21, S("grey") + U8(2) + U32(4) + U32(1) + bytes([0, 80, 160, 240])),
        block(0xFFFFFF22, S("rgb") + U8(2) + U8(2) + U8(1) + U8(0)),
        block(0xFFFFFF38, S("lit") + U32(1 | 1 << 16 | 1 << 17) + U32(3) + S("m1") + lit_layer("rgb") +
              lit_layer("rgba", mode=3)),
        block(0xFFFFFF37, chained("lit", 1, 7) + U8(0x79) + F(-2, 5, 3) + F(0, 0, 0.5, 1)),
        block(0xFFFFFF32, chained("lit", 2, 8) + U32(4) + F(0.5, 0.75) + U32(1) + U32(30) + U32(70)),
        block(0xFFFFFF36, S("old") + U32(1 << 16) + U32(0) + lit_layer("grey", repeat2=False)),
        block(0xFFFFFF33, chained("old", 1, 3) + F(40, 60, 15)),
        block(0xFFFFFF30, S("first") + U32(0x3) + S("m2") + S("rgb") + F(0.75)),
        block(0xFFFFFF34, chained("first", 1, 4) + F(50, 20)),
        block(0xFFFFFF31, chained("first", 2, 5) + U8(0x1F) + F(1, 2, 4) + F(1, 0, 0, 1)),
        block(0xFFFFFF35, chained("first", 3, 6)),
    ),
    # Every kind of node block, old and new, over the resources they name.
    'nodes.w3d': world(
        block(0xFFFFFF50, S("lamp") + U8(2) + U8(0) + F(1, 1, 1) + F(1, 0, 0) + F(90) + F(0)),
        block(0xFFFFFF83, S("ball") + U32(0) + U32(1) + F(20, 0, 360) + U32(8) + gen_tail()),
        block(0xFFFFFF70, node_head("g-old", "World", moved(1, 2, 3), "a=1;b=two;", oriented=False)),
        block(0xFFFFFF77, node_head("g", "g-old", user="spin=yes;")),
        block(0xFFFFFF71, node_head("l-old", "World", oriented=False) + S("lamp")),
        block(0xFFFFFF76, node_head("l", "g") + S("lamp")),
        block(0xFFFFFF72, node_head("b-old", "World", oriented=False) + S("ball") + S("") + U32(3) +
              S("DefaultShader")),
        block(0xFFFFFF78, node_head("b", "g", moved(0, 5, 0)) + S("ball") + S("b") + U32(1) + S("DefaultShader")),
        block(0xFFFFFF78, node_head("empty", "World") + S("") + S("") + U32(0) + S("nothing")),
        block(0xFFFFFF73, node_head("v1", "World", oriented=False) + F(1, 5000, 45, 0, 0, 320, 240) + U32(0) +
              U32(0) + F(0, 0, 0, 1) + F(0, 0, 0, 0) + F(1) + I32(0) + S("World") + S("v2")),
        block(0xFFFFFF74, view2("v2", "World", 1 | 4 | 8, oriented=False)),
        block(0xFFFFFF75, view2("v3", "g", 4 | 16, attached="b")),
    ),
    # A generator of each kind, the modifiers chained on them, and their settings.
    'generators.w3d': world(
        block(0xFFFFFF80, S("tri") + U32(0) + U32(1) + U32(3) + U32(1) + U32(1) + U32(3) + U8(1) +
              U32(0) + U32(1) + U32(2) + U32(0) + U32(0) + U32(0) + U32(0) + U32(0) + U32(0) + U32(0) +
              U32(1) + U32(2) + U32(0) + F(0, 0, 0, 10, 0, 0, 0, 10, 0) + F(0, 0, 1) + F(1, 0.5, 0) +
              F(0, 0, 1, 0, 0, 1) + U8(1) + gen_tail(("tri",), ("DefaultShader",))),
        block(0xFFFFFF81, S("plane") + U32(0) + U32(3) + F(40, 20) + U32(3) + U32(2) + gen_tail()),
        block(0xFFFFFF82, S("box") + U32(0) + U32(1) + bytes([1, 1, 0, 1, 1, 0]) + F(10, 20, 30) + U32(2) +
              U32(3) + U32(2) + gen_tail()),
        block(0xFFFFFF83, S("sphere") + U32(0) + U32(2) + F(15, 30, 300) + U32(6) + gen_tail()),
        block(0xFFFFFF84, S("can") + U32(0) + U32(1) + U8(1) + U8(0) + F(5, 10, 30, 0, 270) + U32(6) + gen_tail()),
        block(0xFFFFFF88, S("cone") + U32(0) + U32(1) + U8(0) + U8(1) + F(0, 10, 20, 0, 360) + U32(8) + U32(3) +
              gen_tail()),
        block(0xFFFFFF86, S("text") + U32(0) + U32(0x1FF) + F(10) + U32(2) + F(1) + U32(1) + U32(2) + U32(0) +
              U32(3) + U32(9) + U32(0) + U32(1) + U32(2) + U32(3) + F(0, 0) + U32(1) + U32(4) + F(10, 0) +
              U32(5) + F(10, 5, 5, 10, 0, 10) + U32(4) + F(0, 0) + gen_tail()),
        block(0xFFFFFF89, S("hull") + U32(0) + U32(1) + U32(3) + U32(0) + U32(1) + F(0, 0, 0, 1, 0, 0, 0, 1, 0) +
              U32(0) + U32(1) + U32(2) + U8(1) + gen_tail()),
        block(0xFFFFFFA0, S("box") + U32(1) + U32(0) + U32(1) + IDENTITY + U32(0)),
        block(0xFFFFFFA1, S("box") + U32(2) + U8(1) + U32(2) + F(65, 10) + U8(1)),
        block(0xFFFFFFA3, S("sphere") + U32(1) + F(0.5)),
        block(0xFFFFFFA6, S("can") + U32(1) + F(2) + U32(0)),
        block(0xFFFFFFA4, S("cone") + U32(1)),
        block(0xFFFFFFA5, S("plane") + U32(1)),
        block(0xFFFFFF78, node_head("bx", "World") + S("box") + S("") + U32(1) + S("DefaultShader")),
        block(0xFFFFFF94, S("bx") + U32(1) + F(0.5, 0.75)),
        block(0xFFFFFF95, S("bx") + U32(0xB) + U32(2) + moved(1, 1, 1)),
    ),
    # Motions of each block type, and the players of a model that play them.
    'motions.w3d': world(
        block(0xFFFFFF67, S("walk") + U32(2) + F(0.0030003001, 0.001) +
              S("hip") + U32(1) + F(0.001, 0.001) + F(0) + F(0, 0, 0) + F(0.7071, 0, 0.7071, 0) + F(0, 0, 0) +
              S("knee") + U32(1) + F(0.001, 0.001) + F(0.5) + F(1, 2, 3) + F(1, 0, 0, 0) + F(0, 0, 0) + U32(0)),
        block(0xFFFFFF65, S("run") + U32(1) + F(0.0030003001, 0.001) +
              S("hip") + U32(1) + F(0.001, 0.001) + F(0.25) + F(5, 0, 0) + F(0, 0, 1, 0) + F(1, 1, 1) + U32(0)),
        block(0xFFFFFF82, S("body") + U32(0) + U32(1) + bytes([1] * 6) + F(10, 10, 10) + U32(2) + U32(2) + U32(2) +
              gen_tail()),
        block(0xFFFFFF78, node_head("k", "World") + S("body") + S("") + U32(1) + S("DefaultShader")),
        block(0xFFFFFF78, node_head("j", "World") + S("body") + S("") + U32(1) + S("DefaultShader")),
        block(0xFFFFFF78, node_head("h", "World") + S("body") + S("") + U32(1) + S("DefaultShader")),
        block(0xFFFFFF97, S("k") + U8(0x0F) + F(1.5) + U32(2) + S("walk") + U8(1) + F(0, 1) + S("run") + U8(2) +
              F(100, 2) + F(0.5) + U32(5) + U32(0x11) + F(0.25)),
        block(0xFFFFFF96, S("j") + U8(0x05) + F(1) + U32(1) + S("walk") + U8(1) + F(0, 1) + F(1) + U32(0) + U32(0)),
        block(0xFFFFFF92, S("h") + U8(0x04) + F(2) + U32(1) + S("run") + U8(0) + F(0, 1)),
    ),
    'before-first-version.w3d': world(version=12),
    'after-last-version.w3d': world(version=18),
}
seeds['media-chunk'] = b'3DEM' + struct.pack('>III', 16 + len(seeds['nodes.w3d']), 2, len(seeds['nodes.w3d'])) \
    + seeds['nodes.w3d']
media, files = sys.argv[1], sys.argv[2]
for name, data in seeds.items():
    open(os.path.join(media, name), 'wb').write(data)
    if name.endswith('.w3d'):
        open(os.path.join(files, name[:-4]), 'wb').write(b'\0' + data)
        open(os.path.join(files, name[:-4] + '-in-pieces'), 'wb').write(b'\7' + data)
