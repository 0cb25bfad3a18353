// Two small modifiers of a model as scripts see them: the level-of-detail parameters that `addModifier(#lod)`
// puts at the head of a model's parameter chain (automatic choice, bias and fixed level, both in percent), and
// the inker modifier that finds the edges for line drawing, with its crease angle.
#pragma once

namespace ruvi {

// Adds the level-of-detail parameter and edge-finding modifier kinds to the modifier manager's rows.
void RegisterDetailAndEdgeKinds();

}  // namespace ruvi
