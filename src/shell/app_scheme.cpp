/*
 * Serves the embedded web files over the app's custom WebKit scheme and keeps web views from
 * leaving the origin. Each request is checked against the origin and looked up in the asset set.
 * It is answered with a memory stream over the decompressed bytes and their content type; any
 * other request fails as not found. The policy handler lets responses and on-origin navigations
 * through, and ignores new windows and every other navigation.
 */
#include "shell/app_scheme.h"

#include <string>

#include "guard/panic.h"
#include "shell/asset_request.h"

namespace tavro::shell {
namespace {

void fail_request(WebKitURISchemeRequest* request, const char* reason) {
  // Every failure is reported as G_IO_ERROR_NOT_FOUND; only the reason text differs.
  g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, reason);
  webkit_uri_scheme_request_finish_error(request, error);
}

void serve_request(WebKitURISchemeRequest* request, const AppContext& context) {
  if (!names_origin(context.origin, webkit_uri_scheme_request_get_uri(request))) {
    return fail_request(request, "unknown host");
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request without a path is served as the root "/".
  auto served = serve_asset(context.assets, path ? path : "/");
  if (!served) return fail_request(request, "no such web file");
  // The size is read before the move below, which leaves served->bytes in an unspecified state.
  gsize size = served->bytes.size();
  // The stream takes the decompressed file over instead of a copy of it.
  auto* owned = new std::string(std::move(served->bytes));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      owned->data(), size, [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, size);
  std::string type(served->content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  // The response takes this reference over.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  const auto* origin = static_cast<const AppOrigin*>(data);
  // Returning FALSE leaves the decision to WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  // Only URIs that start with the origin's base URL, slash included, may load.
  if (on_origin(*origin, webkit_uri_request_get_uri(request))) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void register_app_scheme(WebKitWebContext* web_context, const AppContext& context) {
  const std::string& scheme = context.origin.scheme;
  webkit_web_context_register_uri_scheme(
      web_context, scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer data) {
        guard::run_guarded([&] { serve_request(request, *static_cast<const AppContext*>(data)); });
      },
      const_cast<AppContext*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void keep_on_origin(WebKitWebView* view, const AppOrigin& origin) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), const_cast<AppOrigin*>(&origin));
}

}  // namespace tavro::shell
