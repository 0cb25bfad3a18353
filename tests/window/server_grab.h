// Holds the X server of the display for a connection of its own, so that it serves no other client until let go.
#pragma once

struct _XDisplay;

namespace ruvi {

class ServerGrab {
 public:
  ServerGrab();
  ~ServerGrab();
  ServerGrab(const ServerGrab&) = delete;
  ServerGrab& operator=(const ServerGrab&) = delete;

  bool held() const { return display_ != nullptr; }
  void release();

 private:
  _XDisplay* display_;
};

}  // namespace ruvi
