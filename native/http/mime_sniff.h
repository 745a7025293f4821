// Content sniffing for replies that name no Content-Type: the common cases of
// the WHATWG MIME sniffing rules (HTML, XML, PDF, images, media, archives,
// fonts, plain text and binary data).
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The media type of a body judged from its first 512 bytes; never empty.
std::string sniffContentType(std::string_view body);

}  // namespace qv
