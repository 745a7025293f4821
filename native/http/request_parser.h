// The parser of a request's head and body. The HTTP library's own parser
// throws when a field is too long for its field table; this one fails such a
// request with the header limit's error instead, in the header and in the
// trailer of a chunked body alike.
#pragma once

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "http/reply.h"

namespace qv {

class RequestParser : public boost::beast::http::request_parser<boost::beast::http::string_body> {
 private:
  void on_field_impl(boost::beast::http::field name, boost::beast::string_view nameText,
                     boost::beast::string_view value, boost::beast::error_code& ec) override {
    if (nameText.size() > kHeaderFieldLimit || value.size() > kHeaderFieldLimit) {
      ec = boost::beast::http::error::header_limit;
      return;
    }
    get().insert(name, nameText, value);
  }
};

}  // namespace qv
