/*
 * Builds the application context once from the compiled-in version, the asset tables, a fresh
 * random channel key, the page address for development or release builds and the injected script
 * made with that key. build_context_on_thread runs build_context on a thread with an 8 MiB stack
 * and waits for it. Any failure ends the process.
 */
#include "app/context.hpp"

#include <pthread.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "app/global_api.hpp"
#include "config/app_config.hpp"

namespace corvane_desktop {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

bool parse_number(std::string_view text, int& out) {
  // Refuses an empty piece and a leading zero, so "01" fails while "0" reads. from_chars must
  // consume the whole piece, and a value beyond int range fails through its error code.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Gives 32 lowercase hex digits from 16 random bytes. If /dev/urandom cannot supply all 16, every
// byte is drawn again from std::random_device, keeping its low 8 bits.
std::string random_key() {
  unsigned char bytes[16] = {};
  std::ifstream urandom("/dev/urandom", std::ios::binary);
  if (!urandom.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  return key;
}

[[noreturn]] void context_failed(const std::string& why) {
  std::fprintf(stderr, "the generated context failed during its creation: %s\n", why.c_str());
  std::exit(1);
}

AppContext build_context(const assets::AssetTables& assets) {
  AppContext context;
  auto version = parse_semantic_version(config::kVersion);
  if (!version) context_failed("version: " + version.error());
  context.version = *version;
  context.assets = assets;
  context.channel_key = random_key();
#ifdef CORVANE_DEVELOPMENT
  context.development = true;
  context.page_url = std::string(config::kDevServerUrl);
  context.page_origin = "http://localhost:3103";
#else
  context.page_url = std::string(config::kAssetOrigin) + "/" + std::string(config::kMainWindowPage);
  context.page_origin = std::string(config::kAssetOrigin);
#endif
  // Made last, because the script embeds the key drawn above.
  context.global_api_script = global_api_script(context.channel_key);
  return context;
}

// Lives on the caller's stack; the join in build_context_on_thread keeps the assets pointer valid
// while the thread reads it.
struct ThreadJob {
  const assets::AssetTables* assets;
  AppContext result;
};

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  std::string_view core = text;
  // Everything after the first dash is the pre-release, so "1.2.3-beta.1" gives 1, 2, 3 and
  // "beta.1", while "1.2.3-" is refused.
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    core = text.substr(0, dash);
    version.pre_release = std::string(text.substr(dash + 1));
    if (version.pre_release.empty()) return Error{"empty pre-release"};
  }
  int* parts[] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = core.find('.');
    auto piece = i < 2 ? core.substr(0, dot) : core;
    if ((i < 2 && dot == std::string_view::npos) || !parse_number(piece, *parts[i]))
      return Error{"invalid semantic version: " + std::string(text)};
    if (i < 2) core.remove_prefix(dot + 1);
  }
  return version;
}

AppContext build_context_on_thread(const assets::AssetTables& assets) {
  ThreadJob job{&assets, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_t thread;
  // pthread_create is not tried when the stack size cannot be set, and the attributes are
  // destroyed either way.
  bool started = pthread_attr_setstacksize(&attr, kContextThreadStack) == 0 &&
                 pthread_create(
                     &thread, &attr,
                     [](void* raw) -> void* {
                       auto* job = static_cast<ThreadJob*>(raw);
                       job->result = build_context(*job->assets);
                       return nullptr;
                     },
                     &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::exit(1);
  }
  pthread_setname_np(thread, "generate-ctx");
  pthread_join(thread, nullptr);
  return std::move(job.result);
}

}  // namespace corvane_desktop
