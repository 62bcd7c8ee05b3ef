// Request handling belongs to the session's log unit.
#define VANTA_LOG_UNIT "session.cpp"

#include "request_handler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "config.h"
#include "file_open.h"
#include "log.h"
#include "mp4_thumb.h"
#include "response.h"

namespace {

// Largest size the 32-bit data model serves; a bigger file is refused as a 32-bit file-status
// query refuses it.
constexpr off_t kMaxServedSize = 0x7FFFFFFF;

}  // namespace

// The path is joined as received. A parsed path starts with "/" and has no ".." segment, and the
// plain concatenation relies on both: root "/srv/www" and path "/a/b.html" give
// "/srv/www/a/b.html".
std::string RequestHandler::map_request_path(const ParseRequestResult& result) const {
  if (result.path.equals("/__command__")) {
    if (result.query.equals("log")) return current_log_path();
    return std::string();
  }
  return config_.root_dir + std::string(result.path.view());
}

Piece RequestHandler::handle_get_request(const ParseRequestResult& result) {
  std::string path = map_request_path(result);
  if (path.empty()) {
    LOG(LOG_WARN, "not support the request command", result.url.view());
    return reply_.page(http_status::not_implemented, error_page::not_implemented, false);
  }
  return serve_path(result, std::move(path), __func__, false);
}

// HEAD skips map_request_path, so "/__command__" is looked up here as an ordinary name under the
// root.
Piece RequestHandler::handle_head_request(const ParseRequestResult& result) {
  return serve_path(result, config_.root_dir + std::string(result.path.view()), __func__, true);
}

// The parser accepts POST, so the refusal happens here, whatever the path.
Piece RequestHandler::handle_post_request() {
  return reply_.page(http_status::not_implemented, error_page::not_implemented, false);
}

Piece RequestHandler::serve_path(const ParseRequestResult& result, std::string path,
                                 const char* handler, bool head) {
  // path stays unchanged so that comparing it with served shows whether a thumbnail rule replaced
  // the file.
  const std::string served = apply_thumbnail_rules(config_.root_dir, path, result.query);
  // Thumbnails and the log are sent through the Buffer; every other file with sendfile.
  const bool pooled = served != path || path == current_log_path();

  struct stat status;
  const int fd = open_file(served, FileAccess::read, status);
  // errno is read at once, before another call can overwrite it.
  int status_error = fd >= 0 ? 0 : errno;
  // A file of 2147483648 bytes opens but gets EOVERFLOW, so it ends in the 404 branch below, and
  // the cast to uint32_t further down loses nothing.
  if (status_error == 0 && status.st_size > kMaxServedSize) status_error = EOVERFLOW;
  // Each refusal after the open goes through here, which closes fd if there is one; an oversized
  // file is refused with fd still open.
  const auto refuse = [fd, this, head](const char* status_line, const char* page,
                                       const char* extra_line = nullptr) {
    if (fd >= 0) ::close(fd);
    return reply_.page(status_line, page, head, extra_line);
  };
  if (status_error == EISDIR) {
    LOG_AS(LOG_WARN, handler, "do not support dir list");
    return refuse(http_status::not_implemented, error_page::not_implemented);
  }
  // The client sees 404 for every remaining error; only the log tells them apart.
  if (status_error != 0) {
    LOG_AS(LOG_WARN, handler, "can not find: ", served, ", error", std::strerror(status_error));
    return refuse(http_status::not_found, error_page::not_found);
  }
  FileAnswer answer;
  answer.size = static_cast<uint32_t>(status.st_size);
  answer.type = content_type_for(served);
  answer.through_buffer = pooled;

  if (!find_range_header(result, answer.ranges)) {
    LOG_AS(LOG_WARN, handler, "range header invalid");
    return refuse(http_status::bad_request, error_page::bad_request);
  }
  if (!ranges_satisfiable(answer.ranges, answer.size)) {
    const std::string content_range =
        std::string("Content-Range: ") + " bytes */" + decimal_text(answer.size).text;
    LOG_AS(LOG_WARN, handler, "range not satisfiable: ", content_range);
    // The temporary string with the CRLF lives until refuse returns, so the pointer is valid only
    // during that call.
    return refuse(http_status::range_not_satisfiable, error_page::range_not_satisfiable,
                  (content_range + "\r\n").c_str());
  }
  // HEAD branches off only now, so it meets the same file and range refusals as GET.
  if (head) {
    ::close(fd);
    return reply_.file_header(answer);
  }
  return reply_.file(std::move(answer), fd);
}

// The first Range header decides and later ones are not looked at. Without one, ranges stays
// empty, which means the whole file.
bool RequestHandler::find_range_header(const ParseRequestResult& result,
                                       std::vector<ByteRange>& ranges) {
  for (uint32_t i = 0; i < result.header_count; ++i) {
    if (result.headers[i].field.iequals("range")) {
      return parse_range_header(result.headers[i].value, ranges);
    }
  }
  return true;
}
