// When every thread-local variable of a program starts as zero, mold 1.10 may begin the read-only segment before its
// first mapped page, and the program cannot be loaded. One variable with another initial value prevents that.
namespace ruvi {

[[gnu::used]] thread_local int threadDataAnchor = 1;

}  // namespace ruvi
