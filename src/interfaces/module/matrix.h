// A two-dimensional matrix of single-precision numbers, as scripts make it with newMatrix and as other modules (the
// convolution filter) read it. Its stream form is big-endian: rows and columns as signed 32-bit words, then the values
// row by row as the bits of each float.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/component.h"

namespace ruvi {

class IZunMmMemberChanged;
struct IZunStream;

inline constexpr ZunID kMatrixScriptClassId = ZunID("D092E898-AEB6-456C-B1C3-D294630DD99F");
inline constexpr ZunID kMatrixClassId = ZunID("86E21BC6-8CC5-4CBD-995E-9F1E56D24B93");

class IZunMatrix : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("2144050B-357B-4862-B4B0-3AAB409BB8AD");

  // Every value 0 when `values` is empty, else `values` holds rows x columns of them, row by row. kErrOutOfRange for a
  // negative size or a size that does not fit, with the matrix unchanged.
  virtual ZunResult SetData(int32_t rows, int32_t columns, std::span<const float> values) = 0;
  // kErrOutOfRange unless the sizes are the matrix's.
  virtual ZunResult GetData(int32_t rows, int32_t columns, std::span<float> destination) = 0;
  virtual ZunResult GetSize(int32_t& rows, int32_t& columns) = 0;
  // Neither opens nor closes the stream.
  virtual ZunResult WriteTo(IZunStream* stream) = 0;
  virtual ZunResult ReadFrom(IZunStream* stream) = 0;
  // The owner hears of every change to an element. kErrBadParam without one.
  virtual ZunResult SetOwner(IZunMmMemberChanged* owner) = 0;
};

}  // namespace ruvi
