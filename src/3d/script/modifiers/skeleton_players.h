// The two skeleton players of a model as scripts see them. `m.keyframePlayer` and `m.bonesPlayer` reach the
// parameter object of a skeleton modifier, which owns the play list; scripts play, queue and blend motions and
// read and write its settings in milliseconds, percent and 1-based numbers, which this turns into the engine's
// seconds, fractions and 0-based numbers. The skeleton modifier itself, met along the resource's modifier chain,
// answers only the properties every modifier has.
#pragma once

namespace ruvi {

// Adds the skeleton modifier and parameter kinds to the modifier manager's rows.
void RegisterSkeletonPlayerKinds();

}  // namespace ruvi
