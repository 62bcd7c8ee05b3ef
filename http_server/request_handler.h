// Request handling: a complete request, parsed, becomes an answer. The request path maps onto
// the root directory (or the log command path onto the current log file), the thumbnail rules
// apply, the file is opened and checked, the Range header is parsed and checked against the
// file's size, and the Reply is asked for the answer's first Piece.
#pragma once

#include <string>
#include <vector>

#include "reply.h"
#include "request_parser.h"

class Config;

class RequestHandler {
 public:
  RequestHandler(const Config& config, Reply& reply) : config_(config), reply_(reply) {}

  RequestHandler(const RequestHandler&) = delete;
  RequestHandler& operator=(const RequestHandler&) = delete;

  // The first Piece of the answer to a GET, HEAD or POST. The spans of result point into the
  // request Buffer, which the caller holds until these return.
  Piece handle_get_request(const ParseRequestResult& result);
  Piece handle_head_request(const ParseRequestResult& result);
  Piece handle_post_request();

 private:
  // The file a GET names: the root plus the path, or the log file for "/__command__?log";
  // empty for any other command.
  std::string map_request_path(const ParseRequestResult& result) const;
  // The steps that GET and HEAD share, from the thumbnail rules to the answer; log lines
  // carry the handler's name.
  Piece serve_path(const ParseRequestResult& result, std::string path, const char* handler,
                   bool head);
  // False when the request has an invalid Range header; fills ranges from a valid one.
  bool find_range_header(const ParseRequestResult& result, std::vector<ByteRange>& ranges);

  const Config& config_;
  Reply& reply_;
};
