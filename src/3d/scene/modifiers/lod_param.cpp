#include "3d/scene/modifiers/lod_param.h"

namespace ruvi {

QLXRESULT CQLXMRMGeneratorParam::GetAuto(bool* out) {
  if (!out) return qlx::kNullPointer;
  *out = auto_;
  return qlx::kOk;
}

QLXRESULT CQLXMRMGeneratorParam::SetAuto(bool automatic) {
  auto_ = automatic;
  return qlx::kOk;
}

QLXRESULT CQLXMRMGeneratorParam::GetBias(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = bias_;
  return qlx::kOk;
}

// A NaN passes the range tests, as comparisons with it are false, and is kept.
QLXRESULT CQLXMRMGeneratorParam::SetBias(float bias) {
  if (bias < 0) return qlx::kOutOfRange;
  bias_ = bias;
  return qlx::kOk;
}

QLXRESULT CQLXMRMGeneratorParam::GetLevel(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = level_;
  return qlx::kOk;
}

QLXRESULT CQLXMRMGeneratorParam::SetLevel(float level) {
  if (level < 0 || level > 1) return qlx::kOutOfRange;
  level_ = level;
  return qlx::kOk;
}

}  // namespace ruvi
