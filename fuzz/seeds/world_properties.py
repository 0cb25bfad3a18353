# Seeds of the world properties fuzz target: property chunks of a 3D member laid out by hand, "3DPR", the chunk size,
# then the property stream (big-endian 32-bit fields) of the member's stored rows in table order, the last of them the
# userData that holds a value of every kind. Run from the fuzz folder: python3 seeds/world_properties.py corpus/world_properties
import struct, sys, os
out = sys.argv[1]
u = lambda v: struct.pack('>I', v & 0xffffffff)
f = lambda v: struct.pack('>f', v)
def sym(name): b = name.encode(); return u(2) + u(len(b)) + b
def symref(i): return u(2) + u(0x80000000 | i)
def s(text): b = text.encode(); return u(3) + u(len(b)) + b
def i(v): return u(1) + u(v)
def fl(v): return u(6) + f(v)
def lst(*items): return u(7) + u(len(items)) + b''.join(items)
def plist(*pairs): return u(10) + u(len(pairs)) + b''.join(a + b for a, b in pairs)
def pt(x, y): return u(8) + f(x) + f(y)
def rc(*c): return u(9) + b''.join(u(v) for v in c)
def mref(c, m): return u(11) + u(c) + u(m)
def col(r, g, b): return u(18) + u(r) + u(g) + u(b)
def vec(x, y, z): return u(22) + f(x) + f(y) + f(z) + f(1)
B = lambda v: u(v)

def rows(userData=None, version=6, preset=2, textureType=1, textureMember=None, click=1, stream=0):
    body = [B(1), B(0), B(1), B(1), s("Default"), B(0), B(0), B(1), B(1), u(click), B(1),
            u(120) + u(160), u(0) + u(0) + u(240) + u(320), B(0), u(32768), u(stream), s("World"), f(100.0),
            vec(0, 0, 0), vec(0, 0, 0), col(255, 255, 255), col(10, 20, 30), col(5, 5, 5), col(255, 255, 255),
            f(30.0), col(255, 255, 255), u(preset), textureMember or s("NoTexture"), s("DefaultView"),
            vec(0, 0, 250), vec(0, 0, 0), u(0), u(textureType), u(0), userData or u(0)]
    return u(version) + b''.join(body)

def chunk(stream): return b'3DPR' + u(len(stream) + 8) + stream

every = plist((sym("whole"), i(-7)), (sym("name"), sym("whole")), (symref(0), symref(1)), (symref(200), s("x" * 40)),
              (sym("ratio"), fl(0.5)), (sym("nested"), lst(i(1), lst(pt(1.5, 2), rc(1, 2, 3, 4)), plist())),
              (sym("member"), mref(1, 2)), (sym("tint"), col(300, 128, 0)), (sym("where"), vec(1, 2, 3)),
              (sym("odd"), u(4)), (sym("date"), u(99)))
seeds = {
    'every-value-kind': chunk(rows(every)),
    'presets-and-member-texture': chunk(rows(lst(sym("a"), sym("b"), symref(1)), preset=9, textureType=2,
                                             textureMember=mref(1, 3), click=0, stream=2)),
    'enumerations-out-of-range': chunk(rows(version=6, preset=40, textureType=7, click=5, stream=9)),
    'older-version-5': chunk(rows(version=5)),
    'first-version-1': chunk(rows(version=1)),
    'newer-version-cut-short': chunk(rows(version=7)[:120]),
    'same-version-cut-short': chunk(rows(version=6)[:120]),
    'long-symbol-and-string': chunk(rows(plist((u(2) + u(300) + b'n' * 300, u(3) + u(40000) + b's' * 40000)))),
    'header-only': b'3DPR' + u(8),
    'lists-nested-too-deep': chunk(rows(eval('lst(' * 80 + 'i(1)' + ')' * 80))),
    'list-longer-than-its-bytes': chunk(rows(u(7) + u(1000) + i(1))),
}
# The stream of every value kind cut inside each of its values, where a read must stop cleanly.
whole = chunk(rows(every))
start = len(whole) - len(every)
for cut in (3, 9, 13, 40, 70, 100, 160, 200, 260, 300, 330):
    seeds[f'every-value-kind-cut-at-{cut}'] = whole[:start + cut]
for name, data in seeds.items():
    open(os.path.join(out, name), 'wb').write(data)
