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

  bool held() const { return held_; }
  // Lets the server go while the connection stays open, as another thread may be waiting for the server.
  void release();

 private:
  _XDisplay* display_;
  bool held_ = false;
};

}  // namespace ruvi
