// What the reader and the writer share of a libpng session. libpng reports an error only by not returning: each step
// given to `attempt` holds nothing that needs destroying, so that the jump back to `attempt` leaves nothing behind.
#pragma once

#include <png.h>

#include <csetjmp>

namespace ruvi::png {

inline constexpr double kInchesPerMetre = 0.0254;

class PngSession {
 public:
  PngSession(const PngSession&) = delete;
  PngSession& operator=(const PngSession&) = delete;

  bool ready() const { return png_ && info_; }

  template <class Step>
  bool attempt(const Step& step) {
    if (setjmp(png_jmpbuf(png_)) != 0) return false;
    step();
    return true;
  }

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 protected:
  PngSession() = default;
  ~PngSession() = default;

  static void onError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
  static void onWarning(png_structp, png_const_charp) {}

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

}  // namespace ruvi::png
