// The subdivision modifier as scripts see it: whether it refines, to what depth, with what tension, uniformly or
// adaptively against a screen-space error. Values are passed to the engine as scripts give them; what the engine
// refuses or bounds reads back as the engine keeps it.
#pragma once

namespace ruvi {

// Adds the subdivision modifier's kind to the modifier manager's rows.
void RegisterSubdivisionKind();

}  // namespace ruvi
