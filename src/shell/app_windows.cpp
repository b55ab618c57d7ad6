#include "shell/app_windows.h"

#include "guard/panic.h"
#include "shell/app_scheme.h"
#include "shell/page_process.h"
#include "shell/script_bridge.h"
#include "shell/shell.h"

namespace tavro::shell {

// Owned by the map; GTK owns the widgets. Signals get the record's address,
// which stays put until the window's destroy erases it.
struct AppWindows::Record {
  AppWindows* owner = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

AppWindows::AppWindows(const AppContext& context, bool automation, WindowHooks hooks)
    : context_(context), automation_(automation), hooks_(std::move(hooks)) {}

AppWindows::~AppWindows() = default;

void AppWindows::attach(GtkApplication* app, WebKitWebContext* web_context, std::string file_base) {
  app_ = app;
  web_context_ = web_context;
  file_base_ = std::move(file_base);
}

Status AppWindows::show(const WindowSpec& spec) {
  auto it = windows_.find(spec.label);
  if (it == windows_.end()) return create(spec);
  gtk_window_deiconify(it->second->window);
  gtk_widget_show(GTK_WIDGET(it->second->window));
  gtk_window_present(it->second->window);
  return Status::Ok();
}

bool AppWindows::present(std::string_view label) {
  GtkWindow* found = window(label);
  if (!found) return false;
  gtk_window_deiconify(found);
  gtk_window_present(found);
  return true;
}

GtkWindow* AppWindows::window(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second->window;
}

WebKitWebView* AppWindows::view(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second->view;
}

bool AppWindows::on_app_origin(WebKitWebView* view) const {
  return on_origin(context_.origin, webkit_web_view_get_uri(view));
}

void AppWindows::run_in_app_pages(const std::string& script) {
  for (auto& [label, record] : windows_) {
    if (!on_app_origin(record->view)) continue;
    webkit_web_view_evaluate_javascript(record->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  }
}

namespace {

// A new reference to the decoded picture, or null.
GdkPixbuf* decode_png(std::span<const std::uint8_t> png) {
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
  // A loader must be closed before it goes, even after a failed write.
  bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* picture = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  return picture ? GDK_PIXBUF(g_object_ref(picture)) : nullptr;
}

}  // namespace

Status AppWindows::set_icons(std::span<const std::span<const std::uint8_t>> pngs) {
  // Each size as drawn: the desktop picks the one that fits its task bar or
  // switcher. On X11 the whole list must stay within one property's limit,
  // which a single 512 px picture already exceeds.
  GList* pictures = nullptr;
  for (std::span<const std::uint8_t> png : pngs) {
    if (GdkPixbuf* picture = decode_png(png)) pictures = g_list_append(pictures, picture);
  }
  if (!pictures) return Status::Fail(kIconNotDecoded);
  for (auto& [label, record] : windows_) gtk_window_set_icon_list(record->window, pictures);
  // Windows made later (the manual) take the same list.
  gtk_window_set_default_icon_list(pictures);
  g_list_free_full(pictures, g_object_unref);
  return Status::Ok();
}

gboolean AppWindows::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* record = static_cast<Record*>(data);
  bool hold = false;
  guard::run_guarded([&] {
    if (record->owner->hooks_.on_close_request) hold = record->owner->hooks_.on_close_request(record->label);
  });
  return hold ? TRUE : FALSE;
}

void AppWindows::on_destroy(GtkWidget* widget, gpointer data) {
  auto* self = static_cast<AppWindows*>(data);
  for (auto it = self->windows_.begin(); it != self->windows_.end(); ++it) {
    if (GTK_WIDGET(it->second->window) == widget) {
      self->windows_.erase(it);
      return;
    }
  }
}

Status AppWindows::create(const WindowSpec& spec) {
  auto record = std::make_unique<Record>();
  record->owner = this;
  record->label = spec.label;
  Record* raw = record.get();

  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  install_bridge(content, context_.origin, file_base_,
                 [raw](JSCValue* message, WebKitScriptMessageReply* reply) {
                   AppWindows* self = raw->owner;
                   if (self->hooks_.on_page_message) {
                     self->hooks_.on_page_message(raw->label, self->on_app_origin(raw->view), message, reply);
                   }
                 });

  bool automated = automation_ && spec.label == context_.main_window;
  // A floating widget: the window's container takes it over below.
  GtkWidget* view_widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                                   "user-content-manager", content, "is-controlled-by-automation",
                                                   automated ? TRUE : FALSE, nullptr));
  raw->view = WEBKIT_WEB_VIEW(view_widget);
  GdkRGBA background;
  gdk_rgba_parse(&background, context_.background.c_str());
  webkit_web_view_set_background_color(raw->view, &background);
  keep_on_origin(raw->view, context_.origin);
  // The engine's hardware acceleration policy stays as it is. Without it
  // (NEVER) the pages start sooner and take less memory, but this engine
  // (2.50) then crashes the whole program on a snapshot of the view, which
  // every WebDriver screenshot takes; a crash of the GL path ends only the
  // page process, and the page is brought back.
  reload_page_when_it_dies(
      raw->view, spec.label,
      {.closing = [this] { return hooks_.closing && hooks_.closing(); },
       .ended_while_closing =
           [this, label = spec.label] {
             if (hooks_.on_page_ended_while_closing) hooks_.on_page_ended_while_closing(label);
           },
       .give_up =
           [this, label = spec.label] {
             if (hooks_.on_page_given_up) hooks_.on_page_given_up(label);
           }});

  GtkWidget* window = gtk_application_window_new(app_);
  raw->window = GTK_WINDOW(window);
  gtk_window_set_title(raw->window, spec.title.c_str());
  gtk_window_set_default_size(raw->window, spec.width, spec.height);
  GdkGeometry hints{};
  hints.min_width = spec.min_width;
  hints.min_height = spec.min_height;
  gtk_window_set_geometry_hints(raw->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window), view_widget);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), raw);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
  if (automated) {
    // WebDriver closes its session by closing the view.
    g_signal_connect_swapped(raw->view, "close", G_CALLBACK(gtk_widget_destroy), window);
  }

  windows_[spec.label] = std::move(record);
  std::string url = origin_url(context_.origin) + spec.url;
  webkit_web_view_load_uri(raw->view, url.c_str());
  gtk_widget_show_all(window);
  return Status::Ok();
}

}  // namespace tavro::shell
