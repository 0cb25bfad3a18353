// Network services that do no networking: they hand each request to the application that embeds the player, which
// reports back through `hnet_HandleEvent`, for one transfer from one thread at a time.
//
// An accepted request is followed by ResponseStarted, any number of Data, Finished and Closed. The application holds
// the request's `transfer` until then.
#pragma once

#include <variant>

#include "interfaces/module/transfers.h"

namespace ruvi {

inline constexpr ZunID kHostNetClassId = ZunID("AE6C7814-000B-F5BF-0000-000502182553");

enum class HostNetCommandCode : int32_t { Get = 8, Post, GotoUrl, ShowStatus, ExternalEvent, Abort, GetVersion };

struct HostNetCommand {
  HostNetCommandCode code;
  std::string_view text;      // the URL, the status or the event
  std::string_view target;    // GotoUrl
  Ref<IZunInetUrl> transfer;  // Get, Post
  PostBody body;              // Post
  int64_t handle = 0;         // Abort
  int32_t version = 0;        // GetVersion: for the application to fill
};

struct HostNetCallback {
  std::function<ZunResult(HostNetCommand&)> procedure;  // kOk accepts
};

struct HostNetEvent {
  struct ResponseStarted {
    int64_t handle = 0;  // the application's name for the transfer; not 0
    std::optional<std::string> contentType;
    std::string_view escapedUrl;
    int64_t contentLength = 0;  // 0 when unknown
    int64_t lastModified = 0;   // seconds since 1970; 0 when unknown
  };
  struct Finished {
    ZunResult result = kOk;
  };
  // Answers how many bytes the next Data can count on being taken.
  struct QuerySpace {};
  // Answers how many bytes were taken, or -1. The rest is offered again later.
  struct Data {
    ByteSpan bytes;
  };
  struct Closed {
    ZunResult result = kOk;
  };
  struct RealUrl {
    std::string_view url;
  };

  IZunInetUrl& transfer;
  std::variant<ResponseStarted, Finished, QuerySpace, Data, Closed, RealUrl> news;
};

int64_t hnet_HandleEvent(const HostNetEvent& event);

}  // namespace ruvi
