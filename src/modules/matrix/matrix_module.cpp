// The Matrix module: scripts make, multiply, add, transpose and scale matrices.
#include "interfaces/kit/script_class.h"
#include "modules/common/module_results.h"
#include "modules/matrix/matrix.h"
#include "modules/modules.h"

namespace ruvi {
namespace {

// Rows of `float`, row by row, with their sizes.
struct Numbers {
  int32_t rows = 0;
  int32_t columns = 0;
  std::vector<float> values;
  // Row and column count from 0 and are not checked. The index is formed in 32 bits, which is wide
  // enough for a matrix within CMatrix::kMaxElements.
  float at(int32_t row, int32_t column) const { return values[static_cast<size_t>(row * columns + column)]; }
};

// The handlers share one path: numbersOf copies an argument into a Numbers, the arithmetic runs on
// that copy, and answer turns the outcome into a new matrix. The matrices that a script passes in
// are therefore not altered.
class CMatrixScriptPlix final : public ScriptClass<CMatrixScriptPlix> {
 public:
  static constexpr ZunID kClassId = kMatrixScriptClassId;
  using ScriptClass::ScriptClass;

  ZunResult newMatrix(ZunMmCallInfo& call) {
    const ValueSpan args = call.args;
    if (args.size() > 3) return kErrTooManyArguments;
    int64_t rows = 0, columns = 0;
    if (const ZunResult result = utils().ValueToInteger(args[0], rows); failed(result)) return result;
    if (const ZunResult result = utils().ValueToInteger(args[1], columns); failed(result)) return result;
    if (rows < 0 || columns < 0 || rows > INT32_MAX || columns > INT32_MAX) return kErrOutOfRange;
    Numbers made{static_cast<int32_t>(rows), static_cast<int32_t>(columns), {}};
    if (args.size() == 3) {
      const MmValueType type = utils().ValueType(args[2]);
      if (type != MmValueType::List) return kErrTypeMismatch;
      // Both sizes are below 2^31, so their product fits in 64 bits. Since it must equal the
      // length of the list, the resize below grows no further than the script's own list.
      if (lists().Count(args[2]) != rows * columns) return kErrOutOfRange;
      made.values.resize(static_cast<size_t>(rows * columns));
      for (size_t i = 0; i < made.values.size(); ++i) {
        ScriptValue item;
        // Lists count from 1. Their numbers fill the matrix row by row: for 2 by 3, item 4 starts
        // the second row.
        lists().GetAt(args[2], static_cast<int64_t>(i) + 1, item);
        if (!item.isNumber()) return kErrTypeMismatch;
        made.values[i] = static_cast<float>(item.number());
      }
    }
    // Without a list the values are empty, which SetData takes as a matrix of zeros; it also
    // applies the limit on elements.
    return answer(made, call);
  }

  ZunResult matrixMultiply(ZunMmCallInfo& call) {
    Numbers a, b;
    if (const ZunResult result = twoMatrices(call, a, b); failed(result)) return result;
    if (a.columns != b.rows) return kErrShapeMismatch;
    // The product can outgrow both operands, as 5000 by 1 times 1 by 5000 gives 25 million
    // elements, so the limit is tested before the vector is allocated.
    if (b.columns != 0 && a.rows > CMatrix::kMaxElements / b.columns) return kErrOutOfMemory;
    Numbers product{a.rows, b.columns, std::vector<float>(static_cast<size_t>(a.rows) * b.columns)};
    for (int32_t i = 0; i < a.rows; ++i) {
      for (int32_t j = 0; j < b.columns; ++j) {
        // With no columns in a and no rows in b the inner loop does not run, and the product is
        // filled with zeros.
        float sum = 0.0f;
        for (int32_t k = 0; k < a.columns; ++k) sum += a.at(i, k) * b.at(k, j);
        product.values[static_cast<size_t>(i * b.columns + j)] = sum;
      }
    }
    return answer(product, call);
  }

  ZunResult matrixAddition(ZunMmCallInfo& call) {
    Numbers a, b;
    if (const ZunResult result = twoMatrices(call, a, b); failed(result)) return result;
    // The sizes are compared, not the number of values: 2 by 3 and 3 by 2 both hold 6.
    if (a.rows != b.rows || a.columns != b.columns) return kErrShapeMismatch;
    for (size_t i = 0; i < a.values.size(); ++i) a.values[i] += b.values[i];
    return answer(a, call);
  }

  ZunResult matrixTranspose(ZunMmCallInfo& call) {
    Numbers a;
    if (const ZunResult result = numbersOf(call.args[0], a); failed(result)) return result;
    Numbers transposed{a.columns, a.rows, std::vector<float>(a.values.size())};
    for (int32_t i = 0; i < a.rows; ++i) {
      // A row of the result is a.rows long. For a 2 by 3 matrix, the element at row 0 and column 2
      // moves from index 2 to 2 * 2 + 0 = 4.
      for (int32_t j = 0; j < a.columns; ++j) transposed.values[static_cast<size_t>(j * a.rows + i)] = a.at(i, j);
    }
    return answer(transposed, call);
  }

  // The number and the matrix come in either order.
  ZunResult matrixMultiplyScalar(ZunMmCallInfo& call) {
    if (call.args.size() != 2) return kErrTwoArguments;
    double scalar = 0;
    size_t matrixAt = 1;
    ZunResult result = utils().ValueToFloat(call.args[0], scalar);
    // This one error means that the first argument may be the matrix, so the second is tried as
    // the number. Any other failure is returned as it came.
    if (result == kErrFloatExpected) {
      matrixAt = 0;
      result = utils().ValueToFloat(call.args[1], scalar);
    }
    if (failed(result)) return result;
    Numbers a;
    if (const ZunResult found = numbersOf(call.args[matrixAt], a); failed(found)) return found;
    // The product is formed in double and rounded to float once.
    for (float& value : a.values) value = static_cast<float>(scalar * value);
    return answer(a, call);
  }

  static constexpr MessageRow<CMatrixScriptPlix> kMessages[] = {
      {"* newMatrix integer numRows, integer numCols, * -- creates new Matrix", &CMatrixScriptPlix::newMatrix},
      {"* matrixMultiply matrix mat1, matrix mat2 -- multiplies two matrices", &CMatrixScriptPlix::matrixMultiply},
      {"* matrixAddition matrix mat1, matrix mat2 -- Adding two matrices", &CMatrixScriptPlix::matrixAddition},
      {"* matrixTranspose matrix mat1 -- Adding two matrices", &CMatrixScriptPlix::matrixTranspose},
      {"* matrixMultiplyScalar * -- multiplying matrix with scalar", &CMatrixScriptPlix::matrixMultiplyScalar},
  };

 private:
  ZunResult numbersOf(const ScriptValue& value, Numbers& numbers) {
    Ref<IZunMatrix> matrix;
    if (const ZunResult result = unwrap(value, matrix); failed(result)) return result;
    // The sizes are fetched first because GetData wants them repeated exactly, with room for the
    // elements.
    matrix->GetSize(numbers.rows, numbers.columns);
    numbers.values.resize(static_cast<size_t>(numbers.rows) * static_cast<size_t>(numbers.columns));
    return matrix->GetData(numbers.rows, numbers.columns, numbers.values);
  }
  ZunResult twoMatrices(ZunMmCallInfo& call, Numbers& a, Numbers& b) {
    if (const ZunResult result = numbersOf(call.args[0], a); failed(result)) return result;
    return numbersOf(call.args[1], b);
  }
  // Sets call.result through wrap after the new matrix has taken its values; an earlier failure
  // returns before that.
  ZunResult answer(const Numbers& numbers, ZunMmCallInfo& call) {
    Ref<IZunMatrix> made;
    if (const ZunResult result = callback().CreateInstance(kMatrixClassId, made); failed(result)) return result;
    if (const ZunResult result = made->SetData(numbers.rows, numbers.columns, numbers.values); failed(result)) {
      return result;
    }
    return wrap(*query<IZunMmXValue>(made), call.result);
  }
};

ZunResult registerMatrices(RegCache& cache, IZunCallback&) {
  registerScript<CMatrixScriptPlix>(cache, scriptBanner("Matrix"), Safety::SafeWhenRestricted);
  return kOk;
}

// CMatrix has its row here too: its kClassId is kMatrixClassId, the id that answer passes to
// CreateInstance.
constexpr ClassRow kClasses[] = {classRow<CMatrixScriptPlix>(), classRow<CMatrix>()};

}  // namespace

const ModuleRow kMatrixModule = {"Matrix", kClasses, &registerMatrices};

}  // namespace ruvi
