// The basic URL parser: one pass over the input through the standard's states.
#include <string>

#include "url/host.hpp"
#include "url/percent_encoding.hpp"
#include "url/url.hpp"

namespace corvane_desktop::url {
namespace {

// at() returns this past either end of the input. The state machine sees it once at the end,
// unless a state rewinds.
constexpr int kEof = -1;

constexpr char kNoBase[] = "relative URL without a base";
constexpr char kEmptyHost[] = "empty host";
constexpr char kInvalidPort[] = "invalid port number";

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// This covers space and every C0 control. Non-ASCII bytes are above 0x7F as unsigned, so they are
// never trimmed.
bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Leading and trailing C0 controls and spaces go; tabs and newlines go everywhere.
std::string clean_input(std::string_view input) {
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  // For " a\tb\n ": trimming leaves "a\tb" and this loop gives "ab".
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

// Exactly two bytes, a letter followed by ":" or "|": "C:" and "c|" match, "C:/" does not.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// The drive letter must be followed by the end or by "/", "\", "?" or "#". "C:x" is not a drive
// letter.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Only a is lower-cased, so b must be given in lower case.
bool equals_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != b[i]) return false;
  }
  return true;
}

// Percent-encoded dots count in any case, so "%2E" and ".%2e" are dot segments.
bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignore_case(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignore_case(s, ".%2e") || equals_ignore_case(s, "%2e.") ||
         equals_ignore_case(s, "%2e%2e");
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 &&
      is_normalized_windows_drive_letter(url.path[0])) {
    return;
  }
  if (!url.path.empty()) url.path.pop_back();
}

// Used once per parse. p_ is the index of the current byte. buffer_ collects the scheme, userinfo,
// authority, host, port or the current path segment, depending on state_.
class Parser {
 public:
  Parser(std::string input, const Url* base) : input_(std::move(input)), base_(base) {}

  Result<Url> run() {
    // p_ advances after every step. The loop ends only after a step run with p_ at or past the
    // end, so EOF is handled once unless a state moves p_ back, in which case the bytes are read
    // again.
    for (p_ = 0;; ++p_) {
      if (!step(at(p_))) return Error{error_};
      if (p_ >= static_cast<std::ptrdiff_t>(input_.size())) break;
    }
    return std::move(url_);
  }

 private:
  int at(std::ptrdiff_t i) const {
    return (i >= 0 && static_cast<std::size_t>(i) < input_.size())
               ? static_cast<unsigned char>(input_[i])
               : kEof;
  }
  // The bytes after the current one, used to peek at what follows.
  std::string_view remaining() const {
    const auto next = static_cast<std::size_t>(p_ + 1);
    return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
  }
  std::string_view rest_from_pointer() const {
    return static_cast<std::size_t>(p_) < input_.size() ? std::string_view(input_).substr(p_)
                                                        : std::string_view();
  }
  bool special() const { return url_.is_special(); }
  // The end of an authority or host: EOF, "/", "?", "#", and "\" for special URLs.
  bool ends_authority(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\');
  }
  // Bytes are encoded one at a time, so a multi-byte UTF-8 character is encoded byte by byte.
  void append_byte_encoded(int c, EncodeSet set, std::string& out) {
    const char ch = static_cast<char>(c);
    append_percent_encoded(std::string_view(&ch, 1), set, out);
  }
  // Userinfo, host and port come from the base. The path is handled separately by each caller.
  void copy_authority_from_base() {
    url_.user = base_->user;
    url_.pass = base_->pass;
    url_.host_value = base_->host_value;
    url_.port_value = base_->port_value;
  }
  // The current code point is read again, in `next`.
  void reconsume_in(State next) {
    state_ = next;
    --p_;
  }
  void start_fragment() {
    url_.fragment = "";
    state_ = State::kFragment;
  }
  // "?" starts the query and "#" the fragment; false for any other code point.
  bool starts_query_or_fragment(int c) {
    if (c == '#') {
      start_fragment();
      return true;
    }
    if (c != '?') return false;
    // The query becomes present and empty here, so a bare "?" yields an empty query rather than
    // none.
    url_.query = "";
    state_ = State::kQuery;
    return true;
  }

  // Each state returns false on failure, with the reason in error_.
  bool step(int c);
  bool authority(int c);
  bool host(int c);
  bool port(int c);
  bool file(int c);
  bool file_host(int c);
  void path(int c);
  void follow_base_path(int c);
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  std::string input_;
  // May be null. It is only read, and every use checks it or follows a state that the no-scheme
  // state reached with a base.
  const Url* base_;
  Url url_;
  State state_ = State::kSchemeStart;
  std::string buffer_;
  std::ptrdiff_t p_ = 0;
  // Set after the first "@". Each later "@" becomes "%40" in the userinfo.
  bool at_sign_seen_ = false;
  // A ":" inside IPv6 brackets does not start the port.
  bool inside_brackets_ = false;
  // The first ":" in the userinfo, across all "@" segments, switches the target from user to
  // password.
  bool password_token_seen_ = false;
  std::string error_;
};

bool Parser::step(int c) {
  switch (state_) {
    case State::kSchemeStart:
      // A scheme must start with a letter. Anything else is reread as a schemeless reference.
      if (is_alpha(c)) {
        buffer_ += ascii_lower(static_cast<char>(c));
        state_ = State::kScheme;
      } else {
        reconsume_in(State::kNoScheme);
      }
      return true;

    case State::kScheme:
      if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
        buffer_ += ascii_lower(static_cast<char>(c));
      } else if (c == ':') {
        url_.scheme = std::move(buffer_);
        buffer_.clear();
        if (url_.scheme == "file") {
          state_ = State::kFile;
        } else if (special() && base_ && base_->scheme == url_.scheme) {
          state_ = State::kSpecialRelativeOrAuthority;
        } else if (special()) {
          state_ = State::kSpecialAuthoritySlashes;
        } else if (remaining().starts_with('/')) {
          state_ = State::kPathOrAuthority;
          ++p_;
        } else {
          // For a non-special scheme without "/", such as "mailto:x", the rest is an opaque path.
          url_.opaque_path = "";
          state_ = State::kOpaquePath;
        }
      } else {
        // The input had no valid scheme, including reaching EOF first. Setting p_ to -1 makes the
        // loop restart at byte 0 in the no-scheme state with an empty buffer.
        buffer_.clear();
        state_ = State::kNoScheme;
        p_ = -1;
      }
      return true;

    case State::kNoScheme:
      // A relative reference needs a base. With an opaque-path base only a fragment-only reference
      // works.
      if (!base_ || (base_->has_opaque_path() && c != '#')) return fail(kNoBase);
      // Only "#" reaches this point with an opaque-path base. That "#" is consumed here, and the
      // fragment starts after it.
      if (base_->has_opaque_path()) {
        url_.scheme = base_->scheme;
        url_.opaque_path = base_->opaque_path;
        url_.query = base_->query;
        start_fragment();
      } else {
        reconsume_in(base_->scheme != "file" ? State::kRelative : State::kFile);
      }
      return true;

    case State::kSpecialRelativeOrAuthority:
      // "//" after a scheme equal to the base's introduces an authority. The second slash is
      // skipped.
      if (c == '/' && remaining().starts_with('/')) {
        state_ = State::kSpecialAuthorityIgnoreSlashes;
        ++p_;
      } else {
        reconsume_in(State::kRelative);
      }
      return true;

    case State::kPathOrAuthority:
      if (c == '/') {
        state_ = State::kAuthority;
      } else {
        reconsume_in(State::kPath);
      }
      return true;

    case State::kRelative:
      // A relative reference always takes the base's scheme, which decides below whether "\"
      // counts as a slash.
      url_.scheme = base_->scheme;
      if (c == '/' || (special() && c == '\\')) {
        state_ = State::kRelativeSlash;
      } else {
        copy_authority_from_base();
        follow_base_path(c);
      }
      return true;

    case State::kRelativeSlash:
      if (special() && (c == '/' || c == '\\')) {
        state_ = State::kSpecialAuthorityIgnoreSlashes;
      } else if (c == '/') {
        state_ = State::kAuthority;
      } else {
        copy_authority_from_base();
        reconsume_in(State::kPath);
      }
      return true;

    case State::kSpecialAuthoritySlashes:
      state_ = State::kSpecialAuthorityIgnoreSlashes;
      // Skips the second slash of "//" when present. Otherwise p_ moves back so this byte is read
      // again in the next state.
      if (c == '/' && remaining().starts_with('/')) {
        ++p_;
      } else {
        --p_;
      }
      return true;

    case State::kSpecialAuthorityIgnoreSlashes:
      if (c != '/' && c != '\\') {
        reconsume_in(State::kAuthority);
      }
      return true;

    case State::kAuthority:
      return authority(c);
    case State::kHost:
      return host(c);
    case State::kPort:
      return port(c);
    case State::kFile:
      return file(c);

    case State::kFileSlash:
      if (c == '/' || c == '\\') {
        state_ = State::kFileHost;
      } else {
        if (base_ && base_->scheme == "file") {
          url_.host_value = base_->host_value;
          if (!starts_with_windows_drive_letter(rest_from_pointer()) && !base_->path.empty() &&
              is_normalized_windows_drive_letter(base_->path[0])) {
            url_.path.push_back(base_->path[0]);
          }
        }
        reconsume_in(State::kPath);
      }
      return true;

    case State::kFileHost:
      return file_host(c);

    case State::kPathStart:
      if (special()) {
        state_ = State::kPath;
        if (c != '/' && c != '\\') --p_;
      } else if (!starts_query_or_fragment(c) && c != kEof) {
        state_ = State::kPath;
        if (c != '/') --p_;
      }
      return true;

    case State::kPath:
      path(c);
      return true;

    case State::kOpaquePath:
      // "?" and "#" end the opaque path, and EOF ends everything. Other bytes are encoded with the
      // C0 set.
      if (starts_query_or_fragment(c) || c == kEof) return true;
      if (c == ' ') {
        // A space right before the query or fragment would be lost on reparsing.
        const int next = at(p_ + 1);
        *url_.opaque_path += (next == '?' || next == '#') ? "%20" : " ";
      } else {
        append_byte_encoded(c, EncodeSet::kC0Control, *url_.opaque_path);
      }
      return true;

    case State::kQuery:
      // The query is collected raw and encoded once, at "#" or EOF, with the set chosen by whether
      // the scheme is special.
      if (c == '#' || c == kEof) {
        append_percent_encoded(buffer_, special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery,
                               *url_.query);
        buffer_.clear();
        if (c == '#') start_fragment();
      } else {
        buffer_ += static_cast<char>(c);
      }
      return true;

    case State::kFragment:
      if (c != kEof) append_byte_encoded(c, EncodeSet::kFragment, *url_.fragment);
      return true;
  }
  return true;
}

bool Parser::authority(int c) {
  if (c == '@') {
    // For "a@b@h", the first "@" gives user "a". The second turns buffer "b" into "%40b", so user
    // becomes "a%40b".
    if (at_sign_seen_) buffer_ = "%40" + buffer_;
    at_sign_seen_ = true;
    for (char ch : buffer_) {
      if (ch == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      append_percent_encoded(std::string_view(&ch, 1), EncodeSet::kUserinfo,
                             password_token_seen_ ? url_.pass : url_.user);
    }
    buffer_.clear();
  } else if (ends_authority(c)) {
    if (at_sign_seen_ && buffer_.empty()) return fail(kEmptyHost);
    // Rewinds to the first buffered byte, so the host state rereads the host and port text. For
    // "u@h:1/", p_ at "/" is 5 and the buffer "h:1" takes it to 1; the loop increment then lands
    // on "h". Without an "@", the whole authority is reread.
    p_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = State::kHost;
  } else {
    buffer_ += static_cast<char>(c);
  }
  return true;
}

bool Parser::host(int c) {
  if (c == ':' && !inside_brackets_) {
    if (buffer_.empty()) return fail(kEmptyHost);
  } else if (ends_authority(c)) {
    // The terminator is reread in the path-start state.
    --p_;
    if (special() && buffer_.empty()) return fail(kEmptyHost);
  } else {
    if (c == '[') inside_brackets_ = true;
    if (c == ']') inside_brackets_ = false;
    buffer_ += static_cast<char>(c);
    return true;
  }
  if (!buffer_.empty()) {
    auto parsed = parse_host(buffer_, !special());
    if (!parsed) return fail(parsed.error());
    url_.host_value = std::move(parsed.value());
  } else {
    url_.host_value = Host{};
  }
  buffer_.clear();
  // Consumes the ":" and moves on to the port, otherwise to the path.
  state_ = (c == ':' && !inside_brackets_) ? State::kPort : State::kPathStart;
  return true;
}

bool Parser::port(int c) {
  if (is_digit(c)) {
    buffer_ += static_cast<char>(c);
    return true;
  }
  // A non-digit before the end of the authority fails, as in "h:8a".
  if (!ends_authority(c)) return fail(kInvalidPort);
  if (!buffer_.empty()) {
    unsigned long value = 0;
    for (char d : buffer_) {
      value = value * 10 + static_cast<unsigned>(d - '0');
      // Checking after each digit keeps value small, so "65536" fails and long digit runs cannot
      // wrap.
      if (value > 65535) return fail(kInvalidPort);
    }
    const auto port = static_cast<std::uint16_t>(value);
    if (default_port(url_.scheme) == port) {
      url_.port_value.reset();
    } else {
      url_.port_value = port;
    }
    buffer_.clear();
  }
  reconsume_in(State::kPathStart);
  return true;
}

bool Parser::file(int c) {
  url_.scheme = "file";
  url_.host_value = Host{};
  if (c == '/' || c == '\\') {
    state_ = State::kFileSlash;
  } else if (base_ && base_->scheme == "file") {
    url_.host_value = base_->host_value;
    follow_base_path(c);
  } else {
    reconsume_in(State::kPath);
  }
  return true;
}

bool Parser::file_host(int c) {
  if (!(c == kEof || c == '/' || c == '\\' || c == '?' || c == '#')) {
    buffer_ += static_cast<char>(c);
    return true;
  }
  --p_;
  // The buffer is reread by the path state as its first segment.
  if (is_windows_drive_letter(buffer_)) {
    // "file://C:/x" is a path with a drive letter, not a host; the buffer stays.
    state_ = State::kPath;
  } else if (buffer_.empty()) {
    url_.host_value = Host{};
    state_ = State::kPathStart;
  } else {
    auto parsed = parse_host(buffer_, false);
    if (!parsed) return fail(parsed.error());
    Host host = std::move(parsed.value());
    // "localhost" means the local machine, so it becomes the empty host.
    if (host.kind == HostKind::kDomain && host.name == "localhost") host = Host{};
    url_.host_value = std::move(host);
    buffer_.clear();
    state_ = State::kPathStart;
  }
  return true;
}

void Parser::path(int c) {
  const bool slash = c == '/' || (special() && c == '\\');
  if (!(c == kEof || slash || c == '?' || c == '#')) {
    append_byte_encoded(c, EncodeSet::kPath, buffer_);
    return;
  }
  // A ".." segment pops the last segment. If it ends the path, an empty segment is added: path a,b
  // followed by ".." at EOF becomes a,"" ("/a/").
  if (is_double_dot_segment(buffer_)) {
    shorten_path(url_);
    if (!slash) url_.path.emplace_back();
  } else if (is_single_dot_segment(buffer_)) {
    if (!slash) url_.path.emplace_back();
  } else {
    // The first segment of a file path, "C|", is normalized to "C:".
    if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
      buffer_[1] = ':';
    }
    url_.path.push_back(buffer_);
  }
  buffer_.clear();
  // At "?" or "#" this switches to the query or fragment. At "/" or EOF it does nothing more.
  starts_query_or_fragment(c);
}

// A reference without a path of its own keeps the base's path and query; after them comes a
// query or fragment of its own, or a path relative to the base's that drops the base's query.
void Parser::follow_base_path(int c) {
  url_.path = base_->path;
  url_.query = base_->query;
  if (starts_query_or_fragment(c) || c == kEof) return;
  url_.query.reset();
  // A file path that starts with a drive letter starts afresh.
  if (url_.scheme == "file" && starts_with_windows_drive_letter(rest_from_pointer())) {
    url_.path.clear();
  } else {
    shorten_path(url_);
  }
  reconsume_in(State::kPath);
}

}  // namespace

Result<Url> parse(std::string_view input, const Url* base) {
  // The parser works on bytes; only ASCII bytes steer it, so valid UTF-8 is enough.
  return Parser(clean_input(repair_utf8(input)), base).run();
}

}  // namespace corvane_desktop::url
