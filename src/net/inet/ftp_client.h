// An FTP client that only uploads, in active mode. Each operation answers 0, or one of its own small numbers.
#pragma once

#include "net/inet/socket_client.h"
#include "net/inet/url.h"

namespace ruvi {

inline constexpr ZunResult kFtpStopped = 0x80045208;  // by the progress procedure

enum FtpConnectResult : ZunResult {
  kFtpHostNotFound = 1,
  kFtpCannotConnect,
  kFtpNoGreeting,
  kFtpGreetingRefused,
  kFtpNoUserReply,
  kFtpUserRefused,
  kFtpPasswordRefused,
};
enum FtpTypeResult : ZunResult { kFtpUnknownType = 1, kFtpNoTypeReply, kFtpTypeRefused };
enum FtpPutResult : ZunResult { kFtpNotStored = 1, kFtpPutRefused, kFtpSendFailed = UINT32_MAX };
enum FtpFolderResult : ZunResult { kFtpNoFolderReply = 1, kFtpFolderRefused };

// What a login without a password sends: the setting, or without one its default.
void ftp_SetAnonymousPassword(const std::optional<std::string>& password);

class CFTP {
 public:
  CFTP();

  void setProgress(FtpProgressProc progress) { progress_ = std::move(progress); }

  ZunResult Connect(std::string_view host, std::string_view user, std::string_view password, uint16_t port);
  ZunResult SetType(FtpType type);
  ZunResult PutFile(std::string_view localPath, std::string_view remoteName);
  ZunResult ChangeFolder(std::string_view folder);
  void Quit();

 private:
  // These answer the reply's code, or 0 when there is none.
  int ReadReply();
  int command(std::string_view verb, std::string_view argument);

  ZunResult logIn(std::string_view user, std::string_view password);
  bool listenForData();
  bool announceUpload(std::string_view remoteName);
  ZunResult sendFile(std::string_view localPath);
  bool askedToStop(int64_t sent) const { return progress_ && progress_(sent); }

  C_WSClient control_;
  C_WSClient data_;
  uint16_t dataPort_;
  FtpProgressProc progress_;
};

}  // namespace ruvi
