// A motion of a world as scripts see it: its name, its type (none, key-frame or bones) and its duration in
// milliseconds, and `Map`, which maps another motion of the world onto it, at a bone or for the whole skeleton.
// The players play motions by name; this value only describes them.
#pragma once

namespace ruvi {

// Makes this the wrapper class of the world's motion family.
void InstallMotionWrapper();

}  // namespace ruvi
