// The wrapper of a particle system resource: its forces, lifetime, texture, drag, tweening, orientation and blend
// as script properties, and the emitter and the colour, size and opacity ranges reached through chains of access
// (p.emitter.numParticles, p.colorRange.start.red, p.gravity.y), each on a fresh reference value.
#pragma once

namespace ruvi {

// Tells the modifier manager how particle systems are made, recognised and wrapped.
void RegisterParticleKind();

}  // namespace ruvi
