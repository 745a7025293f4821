// URL parsing and serialisation for the URL and URLSearchParams globals, on
// the ada parser. Every string that reaches these functions is well-formed
// UTF-16 (the scripts convert lone surrogates first), so its UTF-8 form is valid.
#include <ada.h>

#include <iterator>
#include <string>
#include <string_view>

#include "engine/value.h"
#include "web/natives.h"

namespace qv::web {

namespace {

JSValue newString(JSContext* ctx, std::string_view text) {
  return JS_NewStringLen(ctx, text.data(), text.size());
}

// [href, pathname start, search start, hash start] and, when full, then
// [protocol, username, password, host, hostname, port]. The pathname, search
// and hash run to the next start (or the end) in href; each start is where
// the part would begin when it is absent. A serialised URL is ASCII (every
// other code point is percent-encoded or punycoded), so byte offsets are
// UTF-16 offsets too.
JSValue components(JSContext* ctx, const ada::url_aggregator& url, bool full) {
  std::string_view href = url.get_href();
  const ada::url_components& at = url.get_components();
  auto size = static_cast<uint32_t>(href.size());
  uint32_t hashStart = at.hash_start == ada::url_components::omitted ? size : at.hash_start;
  uint32_t searchStart =
      at.search_start == ada::url_components::omitted ? hashStart : at.search_start;
  JSValue values[] = {newString(ctx, href),
                      JS_NewUint32(ctx, at.pathname_start),
                      JS_NewUint32(ctx, searchStart),
                      JS_NewUint32(ctx, hashStart),
                      JS_UNDEFINED,
                      JS_UNDEFINED,
                      JS_UNDEFINED,
                      JS_UNDEFINED,
                      JS_UNDEFINED,
                      JS_UNDEFINED};
  if (!full) return JS_NewArrayFrom(ctx, 4, values);
  std::string_view front[] = {url.get_protocol(), url.get_username(), url.get_password(),
                              url.get_host(),     url.get_hostname(), url.get_port()};
  for (size_t i = 0; i < std::size(front); ++i) values[4 + i] = newString(ctx, front[i]);
  return JS_NewArrayFrom(ctx, std::size(values), values);
}

// parse(input, base, full) → the components, or null when input (against
// base, when base is not undefined) is not a valid URL.
JSValue parse(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string input = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  ada::result<ada::url_aggregator> url;
  if (JS_IsUndefined(argv[1])) {
    url = ada::parse<ada::url_aggregator>(input);
  } else {
    std::string baseText = toStdString(ctx, argv[1]);
    if (JS_HasException(ctx)) return JS_EXCEPTION;
    auto base = ada::parse<ada::url_aggregator>(baseText);
    if (!base) return JS_NULL;
    url = ada::parse<ada::url_aggregator>(input, &*base);
  }
  if (!url) return JS_NULL;
  return components(ctx, *url, JS_ToBool(ctx, argv[2]));
}

// update(href, field, value) → the full components after setting one field of
// a valid URL (1 protocol, 2 username, 3 password, 4 host, 5 hostname, 6 port,
// 7 pathname, 8 search, 9 hash). A value
// that the field rejects leaves the URL as it was, as the setters require.
JSValue update(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string href = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  int32_t field = 0;
  if (JS_ToInt32(ctx, &field, argv[1])) return JS_EXCEPTION;
  std::string value = toStdString(ctx, argv[2]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  auto url = ada::parse<ada::url_aggregator>(href);
  if (!url) return JS_ThrowTypeError(ctx, "Invalid URL");
  switch (field) {
    case 1:
      url->set_protocol(value);
      break;
    case 2:
      url->set_username(value);
      break;
    case 3:
      url->set_password(value);
      break;
    case 4:
      url->set_host(value);
      break;
    case 5:
      url->set_hostname(value);
      break;
    case 6:
      url->set_port(value);
      break;
    case 7:
      url->set_pathname(value);
      break;
    case 8:
      url->set_search(value);
      break;
    case 9:
      url->set_hash(value);
      break;
    default:
      return JS_ThrowRangeError(ctx, "unknown URL field %d", field);
  }
  return components(ctx, *url, true);
}

// origin(href) → the serialised origin of a valid URL ("null" when opaque).
JSValue origin(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string href = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  auto url = ada::parse<ada::url_aggregator>(href);
  if (!url) return JS_ThrowTypeError(ctx, "Invalid URL");
  return newString(ctx, url->get_origin());
}

// parseQuery(query) → [name, value, name, value, ...] of an
// application/x-www-form-urlencoded text; a leading "?" is skipped.
JSValue parseQuery(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string query = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  ada::url_search_params params(query);
  JSValue array = JS_NewArray(ctx);
  uint32_t index = 0;
  for (const auto& [name, value] : params) {
    JS_SetPropertyUint32(ctx, array, index++, newString(ctx, name));
    JS_SetPropertyUint32(ctx, array, index++, newString(ctx, value));
  }
  return array;
}

// serializeQuery([name, value, ...]) → the application/x-www-form-urlencoded text.
JSValue serializeQuery(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int64_t length = 0;
  if (JS_GetLength(ctx, argv[0], &length)) return JS_EXCEPTION;
  ada::url_search_params params;
  for (int64_t i = 0; i + 1 < length; i += 2) {
    JsValue name(ctx, JS_GetPropertyInt64(ctx, argv[0], i));
    JsValue value(ctx, JS_GetPropertyInt64(ctx, argv[0], i + 1));
    std::string nameText = toStdString(ctx, name.get());
    std::string valueText = toStdString(ctx, value.get());
    if (JS_HasException(ctx)) return JS_EXCEPTION;
    params.append(nameText, valueText);
  }
  return newString(ctx, params.to_string());
}

}  // namespace

void bindUrl(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "urlParse", 3, parse);
  bind(ctx, natives, "urlUpdate", 3, update);
  bind(ctx, natives, "urlOrigin", 1, origin);
  bind(ctx, natives, "queryParse", 1, parseQuery);
  bind(ctx, natives, "querySerialize", 1, serializeQuery);
}

}  // namespace qv::web
