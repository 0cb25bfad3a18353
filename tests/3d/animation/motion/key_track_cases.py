#!/usr/bin/python3
"""Writes key_track_cases.inc: key tracks sampled between and beyond their keys, with rotations interpolated by
scipy's Slerp and locations and scales by numpy, which the key-track tests compare the engine's results against.
Run it from this folder after changing the cases."""
import numpy as np
from scipy.spatial.transform import Rotation, Slerp

# Each track: keys of (time, location, Euler angles xyz, scale), then the times to sample.
TRACKS = [
    ([(0.0, (0, 0, 0), (0.0, 0.0, 0.0), (1, 1, 1)), (2.0, (4, -2, 1), (0.4, -1.1, 2.0), (2, 1, 0.5))],
     [0.5, 1.0, 1.7]),
    # Keys more than half a turn apart: the track takes the shorter way round.
    ([(1.0, (1, 1, 1), (0.0, 0.0, 2.9), (1, 1, 1)), (3.0, (1, 1, 1), (0.0, 0.0, -2.9), (1, 1, 1))], [1.5, 2.0]),
    ([(0.0, (0, 0, 0), (0.3, 0.2, 0.1), (1, 1, 1)), (1.0, (1, 0, 0), (1.2, -0.5, 0.4), (1, 2, 1)),
      (4.0, (1, 3, 0), (-0.7, 0.9, -2.5), (3, 2, 1))], [0.25, 1.0, 2.5, 3.9, -1.0, 6.0]),
]


def literal(value):
    text = f"{float(value):.9g}"
    return (text if "." in text or "e" in text else text + ".0") + "f"


def floats(values):
    return "{" + ", ".join(literal(v) for v in values) + "}"


def quat(rotation):  # scipy gives x, y, z, w; the engine keeps w first
    x, y, z, w = rotation.as_quat()
    return floats((w, x, y, z) if w >= 0 else (-w, -x, -y, -z))


lines = ["// Made by key_track_cases.py from scipy's rotations and numpy's interpolation; do not edit.", ""]
lines.append("struct TrackKey { float time; std::array<float, 3> location; std::array<float, 4> rotation; "
             "std::array<float, 3> scale; };")
lines.append("struct TrackSample { float time; std::array<float, 3> location; std::array<float, 4> rotation; "
             "std::array<float, 3> scale; };")
lines.append("struct TrackCase { std::vector<TrackKey> keys; std::vector<TrackSample> samples; };")
lines.append("const TrackCase kTrackCases[] = {")
for keys, samples in TRACKS:
    times = np.array([k[0] for k in keys])
    rotations = Rotation.from_euler("xyz", [k[2] for k in keys])
    slerp = Slerp(times, rotations)
    locations = np.array([k[1] for k in keys], dtype=float)
    scales = np.array([k[3] for k in keys], dtype=float)
    key_text = ", ".join(
        "{" + f"{literal(k[0])}, {floats(k[1])}, {quat(rotations[i])}, {floats(k[3])}" + "}"
        for i, k in enumerate(keys))
    sample_text = []
    for t in samples:
        c = float(np.clip(t, times[0], times[-1]))  # outside its keys a track holds the nearest one
        location = [np.interp(c, times, locations[:, j]) for j in range(3)]
        scale = [np.interp(c, times, scales[:, j]) for j in range(3)]
        sample_text.append("{" + f"{literal(t)}, {floats(location)}, {quat(slerp([c])[0])}, {floats(scale)}" + "}")
    lines.append("    {{" + key_text + "},\n     {" + ",\n      ".join(sample_text) + "}},")
lines.append("};")
open("key_track_cases.inc", "w").write("\n".join(lines) + "\n")
