/*
 * Deleters that free libcurl easy handles and header lists through libcurl's own calls, so every
 * early return releases them.
 */
#pragma once
// Owners of libcurl's handles.
#include <curl/curl.h>

#include <memory>

namespace corvane_desktop::net {

struct EasyCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using HeaderList = std::unique_ptr<curl_slist, ListCleanup>;

}  // namespace corvane_desktop::net
