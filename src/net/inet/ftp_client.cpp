/*
 * Uploads files by sending one command at a time over a control connection and waiting for its
 * reply. After Connect has logged in, PutFile listens on a local port, names it to the server, and
 * sends the file over the connection that comes in. ReadReply answers 0 when no usable reply came,
 * which lets callers tell silence from a refusal. The progress procedure can stop both the login
 * and the sending, and the data port is kept from one upload to the next.
 */
#include "net/inet/ftp_client.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

namespace ruvi {
namespace {

constexpr const char* kDefaultAnonymousPassword = "Vavedovod@";
constexpr size_t kMaxReplyLine = 8192;
constexpr size_t kCodeLength = 3;
// Progress is asked after each block, so this also sets how soon an upload can be stopped. A file
// of 250 bytes goes out as 99, 99 and 52.
constexpr size_t kBlockSize = 99;
constexpr uint16_t kFirstDataPort = 1024;
constexpr int kPortAttempts = 50;

std::string anonymousPassword = kDefaultAnonymousPassword;

// The first digit of a reply's code.
enum ReplyClass { kPreliminary = 1, kCompleted = 2, kIntermediate = 3 };

// The hundreds digit decides: 331 is accepted, being of class 3, but not completed.
bool isOfClass(int code, ReplyClass first, ReplyClass last) { return code / 100 >= first && code / 100 <= last; }
bool isCompleted(int code) { return isOfClass(code, kCompleted, kCompleted); }
bool isAccepted(int code) { return isOfClass(code, kCompleted, kIntermediate); }

int codeOf(std::string_view line) { return static_cast<int>(leadingNumber(line.substr(0, kCodeLength)).value_or(0)); }
bool promisesMore(std::string_view line) { return line.size() > kCodeLength && line[kCodeLength] == '-'; }

// Not from the player's generator, whose sequence scripts rely on.
uint16_t randomPort() {
  std::random_device random;
  return std::uniform_int_distribution<uint16_t>(kFirstDataPort, UINT16_MAX)(random);
}

}  // namespace

void ftp_SetAnonymousPassword(const std::optional<std::string>& password) {
  anonymousPassword = password.value_or(kDefaultAnonymousPassword);
}

CFTP::CFTP() : dataPort_(randomPort()) {}

int CFTP::ReadReply() {
  auto line = control_.ReadLine(kMaxReplyLine);
  const int code = line ? codeOf(*line) : 0;
  if (code == 0 || !promisesMore(*line)) return code;
  // A long reply ends only at its own code without the hyphen: the lines between may say anything, numbers too.
  const std::string prefix = line->substr(0, kCodeLength);
  while ((line = control_.ReadLine(kMaxReplyLine)) && !(line->starts_with(prefix) && !promisesMore(*line))) {
  }
  // When the connection ends in the middle of a long reply, it counts as no reply, although its
  // code is known.
  return line ? code : 0;
}

// The argument goes into the line as it is, and a line break in it would start a second command.
// Callers test texts from outside with breaksLine first.
int CFTP::command(std::string_view verb, std::string_view argument) {
  return control_.Send(asBytes(fmt::format("{} {}\r\n", verb, argument))) ? ReadReply() : 0;
}

ZunResult CFTP::Connect(std::string_view host, std::string_view user, std::string_view password, uint16_t port) {
  Quit();
  if (user.empty()) user = "anonymous";
  if (password.empty()) password = anonymousPassword;
  // Tested after the defaults are filled in, so the anonymous password setting is covered too.
  if (breaksLine(user)) return kFtpUserRefused;
  if (breaksLine(password)) return kFtpPasswordRefused;

  const auto address = C_WSClient::ResolveHost(host);
  if (!address) return kFtpHostNotFound;
  if (control_.Connect(*address, port) != ConnectResult::Connected) return kFtpCannotConnect;
  if (const int greeting = ReadReply(); !isAccepted(greeting)) return greeting ? kFtpGreetingRefused : kFtpNoGreeting;
  return logIn(user, password);
}

ZunResult CFTP::logIn(std::string_view user, std::string_view password) {
  if (askedToStop(0)) return kFtpStopped;
  // The server may ask for a password (331) or let the user in at once (230). PASS is sent in both
  // cases.
  if (const int reply = command("USER", user); !isAccepted(reply)) return reply ? kFtpUserRefused : kFtpNoUserReply;
  if (askedToStop(0)) return kFtpStopped;
  if (!isAccepted(command("PASS", password))) return kFtpPasswordRefused;
  if (askedToStop(0)) return kFtpStopped;
  // Throws away what the server has still sent, or the next ReadReply would take it for the answer
  // to a later command.
  for (uint8_t unread[kBlockSize]; control_.HasData();) control_.Receive(unread);
  return kOk;
}

ZunResult CFTP::SetType(FtpType type) {
  if (type != FtpType::Ascii && type != FtpType::Image) return kFtpUnknownType;
  const int reply = command("TYPE", type == FtpType::Ascii ? "A" : "I");
  if (isCompleted(reply)) return kOk;
  return reply ? kFtpTypeRefused : kFtpNoTypeReply;
}

ZunResult CFTP::PutFile(std::string_view localPath, std::string_view remoteName) {
  if (breaksLine(remoteName)) return kFtpPutRefused;
  // The port must be open before the server hears of it, since the server is the one that
  // connects.
  if (!listenForData()) return kFtpNotStored;
  if (!announceUpload(remoteName)) {
    data_.Close();
    return kFtpPutRefused;
  }
  const ZunResult sent = data_.Accept(control_) ? sendFile(localPath) : kFtpSendFailed;
  // Closing the data connection is what marks the end of the file, so it has to come before
  // waiting for the final reply.
  data_.Close();
  // Without a completed reply the answer is kFtpNotStored, even if sending had already failed or
  // been stopped.
  return isCompleted(ReadReply()) ? sent : kFtpNotStored;
}

bool CFTP::listenForData() {
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    if (data_.Listen(dataPort_)) return true;
    // After 65535 the search goes on at 1024. A port that works is kept, and the next upload tries
    // it first.
    dataPort_ = dataPort_ == UINT16_MAX ? kFirstDataPort : dataPort_ + 1;
  }
  return false;
}

bool CFTP::announceUpload(std::string_view remoteName) {
  std::string address = control_.GetLocalAddress();
  // PORT takes the address and the port as numbers between commas, the port as high and low byte:
  // 5001 becomes 19,137.
  std::ranges::replace(address, '.', ',');
  // Image type keeps the bytes unchanged. STOR may answer with a preliminary reply such as 150,
  // and PutFile reads the final one after the transfer.
  return SetType(FtpType::Image) == kOk &&
         isCompleted(command("PORT", fmt::format("{},{},{}", address, dataPort_ >> 8, dataPort_ & UINT8_MAX))) &&
         isOfClass(command("STOR", remoteName), kPreliminary, kCompleted);
}

ZunResult CFTP::sendFile(std::string_view localPath) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(std::string(localPath).c_str(), "rbe"),
                                                             &std::fclose);
  if (!file) return kFtpSendFailed;
  uint8_t block[kBlockSize];
  int64_t sent = 0;
  while (const size_t count = std::fread(block, 1, sizeof block, file.get())) {
    if (!data_.Send({block, count})) return kFtpSendFailed;
    // The count includes the block just sent.
    if (askedToStop(sent += static_cast<int64_t>(count))) return kFtpStopped;
  }
  // A count of 0 ends the loop both at the end of the file and on a read error; ferror tells them
  // apart.
  return std::ferror(file.get()) ? kFtpSendFailed : kOk;
}

ZunResult CFTP::ChangeFolder(std::string_view folder) {
  if (breaksLine(folder)) return kFtpFolderRefused;
  const int reply = command("CWD", folder);
  if (isCompleted(reply)) return kOk;
  return reply ? kFtpFolderRefused : kFtpNoFolderReply;
}

void CFTP::Quit() {
  // The reply is not waited for, as the connection closes next.
  control_.Send(asBytes("Quit\r\n"));
  control_.Close();
  data_.Close();
}

}  // namespace ruvi
