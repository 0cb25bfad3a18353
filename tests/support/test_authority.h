// A certificate authority made for a test by the openssl program, and the server certificates that it signs.
#pragma once

#include <string>
#include <string_view>

#include "support/temp_folder.h"

namespace ruvi {

// A server's certificate and its key, as PEM files.
struct ServerIdentity {
  std::string certificate;
  std::string key;
};

class TestAuthority {
 public:
  TestAuthority();

  // The authority's own certificate, which a client must trust.
  const std::string& certificate() const { return certificate_; }
  enum class Naming { AlternativeName, CommonNameOnly };
  // For the server `host`, valid from now on for a month; with `expired`, its validity ended as it began. The host is
  // the subject's common name, and its alternative name unless `naming` says otherwise.
  ServerIdentity issue(std::string_view host, bool expired = false, Naming naming = Naming::AlternativeName);

 private:
  TempFolder folder_;
  std::string certificate_;
  int issued_ = 0;
};

}  // namespace ruvi
