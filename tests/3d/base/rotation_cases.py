#!/usr/bin/python3
"""Writes rotation_cases.inc: rotations, interpolations and inverses computed by scipy and numpy, which the maths
tests compare the engine's single-precision results against. Run it from this folder after changing the cases."""
import numpy as np
from scipy.spatial.transform import Rotation, Slerp

EULER = [(0.1, 0.2, 0.3), (-1.2, 0.7, 2.9), (3.0, -1.4, -0.2), (0.0, 1.3, 0.0), (2.2, -0.4, 1.1), (-0.5, -1.5, 0.25)]
SLERP = [((0.3, -0.2, 1.1), (1.4, 0.5, -0.9), 0.25), ((0.0, 0.0, 0.0), (0.0, 2.0, 0.0), 0.5),
         ((1.0, 1.0, 1.0), (-2.0, 0.3, 0.1), 0.9)]
TRS = [((1.0, 2.0, 3.0), (0.3, -0.6, 1.2), (2.0, 0.5, 3.0)), ((-4.0, 0.0, 2.5), (1.5, 0.2, -0.4), (0.25, 4.0, 1.0))]


def literal(value):
    text = f"{float(value):.9g}"
    return (text if "." in text or "e" in text else text + ".0") + "f"


def floats(values):
    return "{" + ", ".join(literal(v) for v in values) + "}"


def quat(rotation):  # scipy gives x, y, z, w; the engine keeps w first and the half with w >= 0
    x, y, z, w = rotation.as_quat()
    return floats((w, x, y, z) if w >= 0 else (-w, -x, -y, -z))


def column_major(matrix):
    return floats(np.asarray(matrix).T.reshape(16))


lines = ["// Made by rotation_cases.py from scipy's rotations and numpy's inverses; do not edit.", ""]
lines.append("struct EulerCase { std::array<float, 3> angles; std::array<float, 4> quaternion; "
             "std::array<float, 16> matrix; std::array<float, 4> axisAngle; };")
lines.append("const EulerCase kEulerCases[] = {")
for angles in EULER:
    r = Rotation.from_euler("xyz", angles)  # extrinsic x, then y, then z: Rz * Ry * Rx
    m = np.eye(4)
    m[:3, :3] = r.as_matrix()
    rotvec = r.as_rotvec()
    angle = np.linalg.norm(rotvec)
    axis = rotvec / angle if angle > 0 else np.array([1.0, 0, 0])
    lines.append(f"    {{{floats(angles)}, {quat(r)}, {column_major(m)}, {floats((*axis, angle))}}},")
lines.append("};")
lines.append("struct SlerpCase { std::array<float, 3> from, to; float t; std::array<float, 4> quaternion; };")
lines.append("const SlerpCase kSlerpCases[] = {")
for a, b, t in SLERP:
    ends = Rotation.from_euler("xyz", [a, b])
    lines.append(f"    {{{floats(a)}, {floats(b)}, {literal(t)}, {quat(Slerp([0, 1], ends)([t])[0])}}},")
lines.append("};")
lines.append("struct InverseCase { std::array<float, 3> translation, angles, scale; std::array<float, 16> matrix, inverse; };")
lines.append("const InverseCase kInverseCases[] = {")
for t, angles, s in TRS:
    m = np.eye(4)
    m[:3, :3] = Rotation.from_euler("xyz", angles).as_matrix() @ np.diag(s)
    m[:3, 3] = t
    lines.append(f"    {{{floats(t)}, {floats(angles)}, {floats(s)}, {column_major(m)}, {column_major(np.linalg.inv(m))}}},")
lines.append("};")
open("rotation_cases.inc", "w").write("\n".join(lines) + "\n")
