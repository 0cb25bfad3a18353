// Matrices and colour ratios through scripts, and the matrix's stream form.
#include <gtest/gtest.h>

#include "interfaces/module/matrix.h"
#include "modules/matrix/matrix.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "support/authored_cases.h"

namespace ruvi {
namespace {

// Each pair holds a script and the text it must put, with " | " between one output and the next;
// an error comes last, as in "3 | error 108". Values fill a matrix row by row and positions count
// from 1, so in the 2 by 3 matrix of [1, 2, 3, 4, 5, 6.5] position (2, 1) is the fourth value, 4.
// In the product, (1, 1) is 1*7 + 2*9 + 3*11 = 58 and (2, 2) is 4*8 + 5*10 + 6*12 = 154.
TEST(Matrix, ScriptsMakeAndCombineMatrices) {
  expectAuthored({
      {"m = newMatrix(2, 3, [1, 2, 3, 4, 5, 6.5]);put [m.getVal(2, 1), m.getVal(2, 3), m.numRows, m.numColumns]",
       "[4.0000, 6.5000, 2, 3]"},
      {"m = newMatrix(2, 3, [1, 2, 3, 4, 5])", "error 61"},
      {"m = newMatrix(2, 1, [1, \"x\"])", "error 19"},
      {"m = newMatrix(2, 1, 7)", "error 19"},
      {"m = newMatrix(-1, 2)", "error 61"},
      {"m = newMatrix(100000, 100000)", "error 97"},
      {"m = newMatrix(2, 2);put ilk(m);put m.getVal(1, 2)", "#Matrix | 0.0000"},
      // Put alone, in a list or as a string, a matrix shows its rows.
      {"m = newMatrix(2, 3, [1, 2, 3, 4, 5, -6.5]);put m;put [m, newMatrix(1, 1)];put string(m) = m.string",
       "<Matrix [[1.0000, 2.0000, 3.0000], [4.0000, 5.0000, -6.5000]]> | [<Matrix [[1.0000, 2.0000, 3.0000], "
       "[4.0000, 5.0000, -6.5000]]>, <Matrix [[0.0000]]>] | 1"},
      // A matrix with no rows or no columns is made, shown and combined like any other.
      {"m = newMatrix(0, 0);put m;put [m.numRows, m.numColumns];put [newMatrix(2, 0), newMatrix(0, 3, [])]",
       "<Matrix []> | [0, 0] | [<Matrix [[], []]>, <Matrix []>]"},
      {"c = matrixMultiply(newMatrix(2, 0), newMatrix(0, 3));put [c.numRows, c.numColumns, c.getVal(2, 3)];put "
       "matrixTranspose(newMatrix(0, 3)).numRows;put matrixMultiplyScalar(2, newMatrix(0, 0))",
       "[2, 3, 0.0000] | 3 | <Matrix []>"},
      {"m = newMatrix(3, 4);put m.numRows;m.numRows = 2", "3 | error 108"},
      {"m = newMatrix(2, 2);m.setVal(0, 1, 5)", "error 61"},
      {"m = newMatrix(2, 2);m.getVal(3, 1)", "error 61"},
      {"m = newMatrix(2, 2);m.setVal(2, 2, 1.25);put m.getVal(2, 2);n = m.newMatrix(1, 5);put [n.numColumns, "
       "m.getVal(2, 2)]",
       "1.2500 | [5, 1.2500]"},
      {"a = newMatrix(2, 3, [1, 2, 3, 4, 5, 6]);b = newMatrix(3, 2, [7, 8, 9, 10, 11, 12]);p = matrixMultiply(a, b);"
       "put [p.numRows, p.numColumns, p.getVal(1, 1), p.getVal(1, 2), p.getVal(2, 1), p.getVal(2, 2)]",
       "[2, 2, 58.0000, 64.0000, 139.0000, 154.0000]"},
      {"a = newMatrix(2, 3);matrixMultiply(a, a)", "error 97"},
      {"a = newMatrix(2, 3, [1, 2, 3, 4, 5, 6]);s = matrixAddition(a, a);put s.getVal(2, 3);matrixAddition(a, "
       "newMatrix(3, 2))",
       "12.0000 | error 97"},
      {"a = newMatrix(2, 3, [1, 2, 3, 4, 5, 6]);t = matrixTranspose(a);put [t.numRows, t.getVal(3, 1), t.getVal(1, "
       "2)]",
       "[3, 3.0000, 4.0000]"},
      {"a = newMatrix(1, 2, [1.5, -2]);b = matrixMultiplyScalar(2, a);c = matrixMultiplyScalar(a, 2);put "
       "[b.getVal(1, 1), c.getVal(1, 1), b.getVal(1, 2), c.getVal(1, 2), a.getVal(1, 1)]",
       "[3.0000, 3.0000, -4.0000, -4.0000, 1.5000]"},
      {"matrixMultiplyScalar(2)", "error 22"},
      {"matrixMultiplyScalar(2, 3)", "error 19"},
  });
}

TEST(Matrix, StreamsBigEndianAndChecksStoredSizes) {
  const AuthoringSession session;  // for the registry
  Ref<IZunMatrix> matrix;
  ASSERT_EQ(reg_CreateInstance(kMatrixClassId, matrix), kOk);
  // Both values are exact as 32-bit floats, 1.0 as 3F800000 and -2.0 as C0000000, so the stream
  // can be compared byte for byte.
  const float values[] = {1.0f, -2.0f};
  ASSERT_EQ(matrix->SetData(1, 2, values), kOk);
  const auto stream = makeRef<CMemStream>();
  ASSERT_EQ(stream->Open(StreamMode::Write, StreamSettings::Random), kOk);
  ASSERT_EQ(matrix->WriteTo(stream.get()), kOk);
  // The row count, the column count and then the values, high byte first: 4 + 4 + 2 * 4 = 16
  // bytes.
  const Bytes expected = {0, 0, 0, 1, 0, 0, 0, 2, 0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0};
  const MemHandle& written = *stream->handle();
  EXPECT_EQ(Bytes(written.data(), written.data() + written.size()), expected);

  // Three stored forms that fail for different reasons: a row count of -1; two counts of
  // 2147483647, whose product is far more values than can be held; and a 2 by 2 header that needs
  // 16 bytes of values but has 2 after it.
  const std::pair<Bytes, ZunResult> stored[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1}, kErrOutOfRange},
      {{0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF}, kErrOutOfMemory},
      {{0, 0, 0, 2, 0, 0, 0, 2, 0, 0}, kErrEndOfStream},
  };
  for (const auto& [bytes, result] : stored) {
    const auto in = makeRef<CMemStream>(bytes);
    ASSERT_EQ(in->Open(StreamMode::Read, StreamSettings::Random), kOk);
    EXPECT_EQ(matrix->ReadFrom(in.get()), result);
    // The same matrix takes every read, so its size must still be the 1 by 2 set above. Rows * 10
    // + columns folds both counts into one number, 1 * 10 + 2 = 12.
    int32_t rows = 0, columns = 0;
    matrix->GetSize(rows, columns);
    EXPECT_EQ(rows * 10 + columns, 12) << "a failed read leaves the matrix as it was";
  }
  // The negative count alone is reason enough to refuse, with no values given.
  EXPECT_EQ(matrix->SetData(-1, 2, {}), kErrOutOfRange);
  EXPECT_EQ(matrix->WriteTo(nullptr), kErrBadParam);
}

// The arguments are colour, ratio and alpha, in that order, while the scripts put alpha before
// ratio. Alpha left out is 255, but a given 0 stays 0. Ratio 256 or -1 and alpha 300 are out of
// range. Assigning one stop's pDbgColorRatio to another carries over its colour, alpha and ratio;
// assigning 0 leaves the stop as it was, and a number that belongs to no stop is an error.
TEST(ColorRatio, ScriptsMakeAndChangeStops) {
  expectAuthored({
      {"c = newColorRatio(rgb(255, 0, 0), 128);put [c.color, c.alpha, c.ratio, ilk(c)]",
       "[rgb(255, 0, 0), 255, 128, #ColorRatio]"},
      {"c = newColorRatio(rgb(1, 2, 3), 10, 0);put c.alpha", "0"},
      {"newColorRatio(rgb(1, 2, 3), 10, 256)", "error 61"},
      {"newColorRatio(rgb(1, 2, 3), -1)", "error 61"},
      {"newColorRatio(rgb(1, 2, 3))", "error 25"},
      {"newColorRatio(5, 10)", "error 105"},
      {"c = newColorRatio(rgb(1, 2, 3), 10, 7);c.alpha = 300;put [c.color, c.alpha, c.ratio]", "error 61"},
      {"c = newColorRatio(rgb(1, 2, 3), 10, 7);c.color = rgb(9, 9, 9);c.ratio = 20;put [c.color, c.alpha, c.ratio]",
       "[rgb(9, 9, 9), 7, 20]"},
      {"a = newColorRatio(rgb(1, 2, 3), 10, 7);b = newColorRatio(rgb(0, 0, 0), 0);b.pDbgColorRatio = "
       "a.pDbgColorRatio;put [b.color, b.alpha, b.ratio];b.pDbgColorRatio = 0;put b.ratio",
       "[rgb(1, 2, 3), 7, 10] | 10"},
      {"b = newColorRatio(rgb(0, 0, 0), 0);b.pDbgColorRatio = 123456789", "error 61"},
  });
}

}  // namespace
}  // namespace ruvi
