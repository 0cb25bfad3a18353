/*
 * Runs the openssl program inside the object's own temporary folder: the constructor makes a
 * self-signed authority there, and issue() signs each server's certificate with the key kept
 * beside it. Commands name files relative to that folder, while callers get full paths, which last
 * only as long as the TestAuthority.
 */
#include "support/test_authority.h"

#include <fmt/format.h>

#include <stdexcept>

namespace ruvi {
namespace {

constexpr std::string_view kNewKey = "-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes";

}  // namespace

TestAuthority::TestAuthority() : certificate_(folder_ / "authority.pem") {
  if (!folder_.run(fmt::format("openssl req -x509 {} -keyout authority.key -out authority.pem -days 30 "
                               "-subj /CN=Test\\ authority 2>/dev/null",
                               kNewKey))) {
    throw std::runtime_error("openssl made no authority");
  }
}

ServerIdentity TestAuthority::issue(std::string_view host, bool expired, Naming naming) {
  // Numbering from server1 keeps a second certificate for the same host from overwriting the
  // first.
  const std::string name = fmt::format("server{}", ++issued_);
  // Both namings write an extension file, because the signing command names one in either case.
  folder_.write(name + ".ext", naming == Naming::AlternativeName ? fmt::format("subjectAltName=DNS:{}\n", host)
                                                                 : std::string("basicConstraints=CA:FALSE\n"));
  // A validity of -1 days ends a day before it begins, which no clock can be inside.
  const std::string command = fmt::format(
      "openssl req {0} -keyout {1}.key -out {1}.csr -subj /CN={2} 2>/dev/null && "
      "openssl x509 -req -in {1}.csr -CA authority.pem -CAkey authority.key -out {1}.pem -days {3} -extfile {1}.ext "
      "2>/dev/null",
      kNewKey, name, host, expired ? -1 : 30);
  if (!folder_.run(command)) throw std::runtime_error("openssl issued no certificate");
  return {folder_ / (name + ".pem"), folder_ / (name + ".key")};
}

}  // namespace ruvi
